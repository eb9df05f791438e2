#pragma once
// Names for the cases of parameterised suites.
//
// Every parameterised suite gives its parameter type a PrintTo (in the
// type's own namespace) and names its cases with ParamName:
//
//   void PrintTo(const DefaultBoxCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
//   INSTANTIATE_TEST_SUITE_P(FourSizes, DefaultBoxTest, ::testing::Values(...), test::ParamName());
//
// The case is then called what PrintTo prints, cut down to the letters,
// digits and underscores a test name may hold ("640x480",
// "c_minus0_75_0_limit_1000"), and a failure shows the full PrintTo text.
// Names depend only on the values, never on addresses, so they are the same
// in every build and `ctest --rerun-failed` and `ctest -R` find them again.
// Two cases of one suite that print alike stop the test program with
// "Duplicate parameterized test name": print what tells them apart.
//
// Without a PrintTo GoogleTest shows a parameter as a dump of its bytes
// ("24-byte object <F7-03 ...>", pointers included); ParamName refuses to
// compile for such a type.

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace zeno::test {

namespace detail {

template <typename T>
struct IsTuple : std::false_type {};
template <typename... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

// Found by argument-dependent lookup in the namespace of T.
template <typename T>
concept HasPrintTo = requires(const T& value, std::ostream* os) { PrintTo(value, os); };

template <typename T>
concept HasStreamOutput = !std::is_pointer_v<T> && requires(const T& value, std::ostream& os) { os << value; };

template <typename T>
constexpr bool readable() {
  if constexpr (IsTuple<T>::value) {
    return []<typename... Ts>(std::type_identity<std::tuple<Ts...>>) {
      return (readable<std::remove_cvref_t<Ts>>() && ...);
    }(std::type_identity<T>{});
  } else {
    return std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
           std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> || HasPrintTo<T> ||
           HasStreamOutput<T>;
  }
}

}  // namespace detail

// Whether GoogleTest prints a T readably and the same in every build: no
// byte dumps, no addresses. Tuples (from ::testing::Combine) are readable
// when each of their parts is.
template <typename T>
concept ReadableParam = detail::readable<std::remove_cvref_t<T>>();

// `text` made into a test name: every run of characters other than letters
// and digits becomes one underscore (none at either end), and a minus sign
// that starts a number becomes "minus". Empty when nothing is left.
inline std::string test_name_from(std::string_view text) {
  std::string name;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    const bool starts_number = i + 1 < text.size() && (std::isdigit(static_cast<unsigned char>(text[i + 1])) ||
                                                       text[i + 1] == '.');
    const bool after_word = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]));
    if (ch == '-' && starts_number && !after_word) {
      if (!name.empty()) name += '_';
      name += "minus";
      gap = false;
    } else if (std::isalnum(ch) != 0) {
      if (gap && !name.empty()) name += '_';
      name += static_cast<char>(ch);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The name generator of every parameterised suite: the case's PrintTo text
// as a test name ("case_" and the index when the text has no letter or digit).
struct ParamName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    static_assert(ReadableParam<P>,
                  "the suite's parameter type needs a PrintTo(const T&, std::ostream*) beside it (in its namespace)");
    std::string name = test_name_from(::testing::PrintToString(info.param));
    return name.empty() ? "case_" + std::to_string(info.index) : name;
  }
};

// For a parameter of a plain type that cannot have a PrintTo of its own (an
// int standing for an event code): the name is what `describe` says of it.
//   INSTANTIATE_TEST_SUITE_P(Events, MouseEvents, ::testing::Values(...), test::ParamNameBy{mouse_event_name});
template <typename Describe>
struct ParamNameBy {
  Describe describe;

  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    std::string name = test_name_from(describe(info.param));
    return name.empty() ? "case_" + std::to_string(info.index) : name;
  }
};
template <typename Describe>
ParamNameBy(Describe) -> ParamNameBy<Describe>;

}  // namespace zeno::test
