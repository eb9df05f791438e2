// The names ParamName gives parameterised cases.
#include "support/param_name.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace zeno {
namespace {

struct NameCase {
  std::string text;
  std::string name;
};

// The quotes it prints become gaps and add nothing to the name. The "-" and "" cases both reduce
// to nothing, so they are named case_8 and case_9 by their index instead of clashing.
void PrintTo(const NameCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class TestNameFrom : public ::testing::TestWithParam<NameCase> {};

TEST_P(TestNameFrom, KeepsLettersAndDigitsAndMarksSigns) {
  EXPECT_EQ(test::test_name_from(GetParam().text), GetParam().name);
}

// A minus sign before a digit or dot becomes "minus" ("-.5" gives "minus_5"). After a letter or
// digit it is only a gap ("x-1" gives "x_1", "1e-200" gives "1e_200").
INSTANTIATE_TEST_SUITE_P(
    Texts, TestNameFrom,
    ::testing::Values(NameCase{"overview_escape", "overview_escape"}, NameCase{"640x480, 4 bit", "640x480_4_bit"},
                      NameCase{"c = (-0.75, 0)", "c_minus0_75_0"}, NameCase{"-.5", "minus_5"},
                      NameCase{"angle -1", "angle_minus1"}, NameCase{"1e-200", "1e_200"},
                      NameCase{"x-1", "x_1"}, NameCase{"  \"padded\"  ", "padded"}, NameCase{"-", ""},
                      NameCase{"", ""}),
    test::ParamName());

struct Point {
  double x;
};

void PrintTo(const Point& p, std::ostream* os) { *os << "x = " << p.x; }

TEST(ParamName, IsThePrintedParameterAndFallsBackToTheIndex) {
  const test::ParamName name;
  // PrintTo gives "x = -2.5", which becomes "x_minus2_5".
  EXPECT_EQ(name(::testing::TestParamInfo<Point>(Point{-2.5}, 0)), "x_minus2_5");
  // GoogleTest prints the tuple as "(x = 1, 12)", which gives "x_1_12".
  EXPECT_EQ(name(::testing::TestParamInfo<std::tuple<Point, int>>({Point{1.0}, 12}, 3)), "x_1_12");
  // The string prints as "\"...\"", which holds no letter or digit, so the index is used.
  EXPECT_EQ(name(::testing::TestParamInfo<std::string>("...", 7)), "case_7");
}

TEST(ParamName, RefusesParametersThatWouldPrintAsBytes) {
  struct Unprintable {
    int a;
  };
  static_assert(test::ReadableParam<Point>);
  static_assert(test::ReadableParam<std::tuple<Point, int, std::string>>);
  static_assert(!test::ReadableParam<Unprintable>);
  // One unreadable part is enough to make the whole tuple unreadable.
  static_assert(!test::ReadableParam<std::tuple<Point, Unprintable>>);
  // A pointer is refused even though its pointee has a PrintTo, because it would print as an
  // address.
  static_assert(!test::ReadableParam<const Point*>);
}

}  // namespace
}  // namespace zeno
