// How the batch renderer shows the user's text in a message: on one line,
// with nothing but visible characters reaching the terminal.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/render_options.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// One row of the table: a label for the test's name, the input text, and the exact string
// printable must return for it.
struct PrintableCase {
  std::string name;
  std::string text;
  std::string shown;
};

// gtest prints a parameter through this; printing only the name keeps the raw control bytes of
// `text` out of the test's own report.
inline void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.name; }

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsControlCharactersEscaped) { EXPECT_EQ(printable(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Printable,
    ::testing::Values(PrintableCase{"plain", "--center-x -0.5", "--center-x -0.5"},
                      PrintableCase{"line_ends_and_tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
                      PrintableCase{"escape_and_bell", "\x1b[31m\x07", "\\x1b[31m\\x07"},
                      PrintableCase{"zero_and_delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                      PrintableCase{"backslash_doubled", "C:\\dir", "C:\\\\dir"},
                      PrintableCase{"letters_of_other_scripts", "Zoom \xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8c\x80",
                                    "Zoom \xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8c\x80"},
                      PrintableCase{"c1_control_characters", "\xc2\x9b" "2J\xc2\x85", "\\u009b2J\\u0085"},
                      PrintableCase{"bytes_that_are_not_utf8", "\xff\xfe", "\\xff\\xfe"},
                      PrintableCase{"cut_sequence", "ab\xe6\x97", "ab\\xe6\\x97"},
                      PrintableCase{"overlong_slash", "\xc0\xaf", "\\xc0\\xaf"},
                      PrintableCase{"surrogate_half", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
    test::ParamName());

}  // namespace
}  // namespace zeno
