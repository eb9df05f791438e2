// zenoplot-render --deep as a user runs it: bad deep input refused with
// status 2 and one line; at or below the ceiling the standard picture, byte
// for byte; deep views the same with one, two and three workers; a deep
// picture computed again from its run-log line.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../driver/test_support.hpp"
#include "renderer_process.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

using test::TempDir;

// Runs the renderer with `args` from a scratch working directory.
test::RunResult render(const std::vector<std::string>& args) {
  // The directory lives only for this call, so each run gets a fresh working directory of its own
  // and nothing a run leaves there can reach another run.
  const TempDir cwd;
  return test::run_renderer(args, cwd.path());
}

// `args` is taken by value, so the caller's vector stays as it was; `--quiet` is added to every
// run that goes through here.
std::vector<std::string> with_directory(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.end(), {"--directory", dir.path().string(), "--quiet"});
  return args;
}

// The run log's lines without the time of the run.
std::vector<std::string> timeless_log(const TempDir& dir) {
  // The log is read from `dir`, the directory given with `--directory`, not from the working
  // directory of the run.
  std::vector<std::string> lines = test::crlf_lines(test::read_text(dir / "ZENOPLOT.TXT"));
  // When a line has no "Execution time", find returns npos and substr keeps the whole line;
  // otherwise only the text before the timing is kept, so two runs can be compared line for line.
  for (std::string& line : lines) line = line.substr(0, line.find("Execution time"));
  return lines;
}

// --- bad input ---

struct BadCase {
  std::string name;
  std::vector<std::string> args;
  // It is compared exactly, after "zenoplot-render: " and before one newline, so any extra text or
  // a second line fails the case.
  std::string line;  // what standard error holds, without the program's name
};

// GoogleTest calls this to show a case by its name instead of a dump of its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DeepBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(DeepBadInput, IsRefusedWithStatus2AndOneLine) {
  TempDir dir;
  const test::RunResult r = render(with_directory(GetParam().args, dir));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zenoplot-render: " + GetParam().line + "\n");
  // An empty directory means the refusal came before any picture or run log was written.
  EXPECT_TRUE(dir.names().empty());
}

// This is 0.75 plus 1e-44; as a double it rounds to 0.75, so the expected refusal needs the bound
// checked beyond double precision.
const std::string beyond_x = "0.75000000000000000000000000000000000000000001";

// The last case shows that without --deep the standard ceiling of 1.7592186e+13 (2^44) at 640x480
// applies, and a deep magnification is refused against it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepBadInput,
    ::testing::Values(
        BadCase{"exponent_beyond_4900",
                {"--deep", "--magnification", "1e4901"},
                "--magnification 1e4901: allowed: a number from 0.125 to 1e4900 with --deep"},
        BadCase{"a_hair_beyond_1e4900",
                {"--deep", "--magnification", "1.000000000000000000000000000001e4900"},
                "--magnification 1.000000000000000000000000000001e4900: allowed: a number from 0.125 to 1e4900 "
                "with --deep"},
        BadCase{"centre_outside_the_bounds_by_a_hair",
                {"--deep", "--center-x", beyond_x},
                "--center-x " + beyond_x + ": allowed: a number from -2 to 0.75"},
        BadCase{"centre_y_below",
                {"--deep", "--center-y", "-1.5000000000000000000000000000001"},
                "--center-y -1.5000000000000000000000000000001: allowed: a number from -1.5 to 1.5"},
        BadCase{"junk_digits",
                {"--deep", "--center-x", "-0.7454298994O1"},
                "--center-x -0.7454298994O1: allowed: a number from -2 to 0.75"},
        BadCase{"exponent_without_digits",
                {"--deep", "--magnification", "1e"},
                "--magnification 1e: allowed: a number from 0.125 to 1e4900 with --deep"},
        BadCase{"iterations_zero",
                {"--deep", "--iterations", "0"},
                "--iterations 0: allowed: a whole number from 1 to 100000000"},
        BadCase{"iterations_beyond_1e8",
                {"--deep", "--iterations", "100000001"},
                "--iterations 100000001: allowed: a whole number from 1 to 100000000"},
        BadCase{"iterations_without_deep",
                {"--iterations", "5000"},
                "--iterations 5000: allowed only with --deep"},
        BadCase{"deep_value_without_deep",
                {"--size", "640x480", "--magnification", "1e20"},
                "--magnification 1e20: allowed: a number from 0.125 to 1.7592186e+13 at 640x480"}),
    test::ParamName());

// --- at or below the ceiling: the standard picture ---

struct StandardCase {
  std::string name;
  std::vector<std::string> args;
};

void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.name; }

class DeepAtOrBelowTheCeiling : public ::testing::TestWithParam<StandardCase> {};

TEST_P(DeepAtOrBelowTheCeiling, GivesTheStandardPictureAndLines) {
  TempDir standard;
  TempDir deep;
  // The plain run comes first and must succeed, so a later mismatch is known to come from the
  // --deep run.
  ASSERT_EQ(render(with_directory(GetParam().args, standard)).status, 0);
  std::vector<std::string> args = GetParam().args;
  args.insert(args.begin(), "--deep");
  // The picture and log must still equal the standard run's, so at or below the ceiling this value
  // leaves no trace in either.
  args.insert(args.end(), {"--iterations", "777"});  // for deep pictures only
  ASSERT_EQ(render(with_directory(args, deep)).status, 0);
  EXPECT_EQ(test::read_bytes(standard / "ZENOPIC0.BMP"), test::read_bytes(deep / "ZENOPIC0.BMP"));
  const auto lines = timeless_log(deep);
  // Five lines here against six for deep views: the standard picture's log has no deep-view line.
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(timeless_log(standard), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DeepAtOrBelowTheCeiling,
    ::testing::Values(StandardCase{"start_up_view", {"--size", "640x480", "--colors", "16"}},
                      // 2^44, the ceiling at 640 exactly, and a centre of 40 digits.
                      StandardCase{"at_the_ceiling",
                                   {"--size", "640x480", "--colors", "16", "--center-x",
                                    "-0.1010963638456200000000000000000000000001", "--center-y", "0.95628651080914",
                                    "--magnification", "17592186044416"}},
                      StandardCase{"border_across_the_axis",
                                   {"--size", "640x480", "--border", "--algorithm", "integer", "--center-x", "-1.25",
                                    "--center-y", "0", "--magnification", "20"}}),
    test::ParamName());

// --- deep views: the workers and the run log ---

// Near the Misiurewicz point c = i at 10^k: i + (0.0494 + 0.0395 i) times the
// view's width, with structure at every depth and modest counts.
std::vector<std::string> near_i(int k) {
  // For k = 2 this gives x "1.23456789e-3", y "1.000987654321" (1 + 0.0988e-2) and magnification
  // "1e2". Both offsets from i scale as 10^-k while the width scales as 1/magnification, so the
  // point stays at the same place in every view.
  return {"--deep", "--size", "640x480", "--center-x", "1.23456789e-" + std::to_string(k + 1), "--center-y",
          "1." + std::string(static_cast<std::size_t>(k), '0') + "0987654321", "--magnification",
          "1e" + std::to_string(k)};
}

struct DeepView {
  std::string name;
  std::vector<std::string> args;
};

void PrintTo(const DeepView& c, std::ostream* os) { *os << c.name; }

// `a` is taken by value and returned with `b` appended; the right-hand side needs an explicit
// vector type, as at the call sites.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DeepThreadCounts : public ::testing::TestWithParam<DeepView> {};

TEST_P(DeepThreadCounts, OneTwoAndThreeWorkersWriteTheSameFiles) {
  TempDir dirs[3];
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(render(with_directory(GetParam().args + std::vector<std::string>{"--threads", std::to_string(i + 1)},
                                    dirs[i]))
                  .status,
              0)
        << i + 1;
  const auto picture = test::read_bytes(dirs[0] / "ZENOPIC0.BMP");
  const auto lines = timeless_log(dirs[0]);
  // A deep view writes six lines; the fourth (index 3) is the deep-view line, checked as a prefix
  // by rfind at position 0.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].rfind(" Deep view: center x = ", 0), 0u) << lines[3];
  // The runs with two and three workers are each compared against the one-worker run's picture and
  // lines.
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(test::read_bytes(dirs[i] / "ZENOPIC0.BMP"), picture) << i + 1;
    EXPECT_EQ(timeless_log(dirs[i]), lines) << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, DeepThreadCounts,
    ::testing::Values(DeepView{"escape_1e50", near_i(50) + std::vector<std::string>{"--colors", "16"}},
                      DeepView{"azimuthal_border_1e25",
                               near_i(25) + std::vector<std::string>{"--algorithm", "azimuthal", "--angle", "45",
                                                                      "--border", "--iterations", "30000"}},
                      DeepView{"integer_1e300", near_i(300) + std::vector<std::string>{"--algorithm", "integer"}}),
    test::ParamName());

// The fourth line holds everything to compute the picture again.
TEST(DeepRunLog, ItsDeepViewLineComputesThePictureAgain) {
  TempDir first;
  ASSERT_EQ(render(with_directory(near_i(60) + std::vector<std::string>{"--colors", "16"}, first)).status, 0);
  const auto lines = timeless_log(first);
  ASSERT_EQ(lines.size(), 6u);
  // 1e60 shows as .10000E+61 because the mantissa is kept in [0.1, 1); with no --iterations given,
  // 65534 is logged.
  EXPECT_EQ(lines[2], " Magnification     .10000E+61,   Maximum Iterations per point 65534");

  // " Deep view: center x = X, center y = Y, magnification = M, iterations = N"
  std::vector<std::string> values;
  // Each value is the text from the end of its key to the next comma. For "iterations = ", the
  // last key, find returns npos, and npos - from as the length takes the rest of the line.
  for (const char* key : {"center x = ", "center y = ", "magnification = ", "iterations = "}) {
    const std::size_t at = lines[3].find(key);
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t from = at + std::string(key).size();
    values.push_back(lines[3].substr(from, lines[3].find(',', from) - from));
  }
  TempDir again;
  // Only the four logged values plus the same size and colours are passed, so an identical picture
  // shows the deep-view line is enough to compute it again.
  ASSERT_EQ(render(with_directory({"--deep", "--size", "640x480", "--colors", "16", "--center-x", values[0],
                                   "--center-y", values[1], "--magnification", values[2], "--iterations",
                                   values[3]},
                                  again))
                .status,
            0);
  EXPECT_EQ(test::read_bytes(again / "ZENOPIC0.BMP"), test::read_bytes(first / "ZENOPIC0.BMP"));
  // The second run's log must match the first's except for the time, including its deep-view line.
  EXPECT_EQ(timeless_log(again), lines);
}

// Exponents of three and four digits: the magnification field widens to the
// left, so the line keeps its length and the digits their order; the deep
// view line holds the texts as given. --deep may come after the view it
// makes deep.
struct LongExponentCase {
  std::string name;
  std::string magnification;
  std::string iterations;
  std::string magnification_line;
};

void PrintTo(const LongExponentCase& c, std::ostream* os) { *os << c.name; }

class DeepLongExponents : public ::testing::TestWithParam<LongExponentCase> {};

TEST_P(DeepLongExponents, WidenTheMagnificationFieldOfTheRunLog) {
  const LongExponentCase& c = GetParam();
  // This is 1 + 1e-81, far below what the fixed Center field shows, so the log expects
  // 1.0000000000000.
  const std::string centre_y = "1." + std::string(80, '0') + "1";
  TempDir dir;
  // --deep comes last here, after the view it applies to.
  ASSERT_EQ(render(with_directory({"--size", "640x480", "--colors", "16", "--center-x", "0", "--center-y", centre_y,
                                   "--magnification", c.magnification, "--iterations", c.iterations, "--deep"},
                                  dir))
                .status,
            0);
  const auto lines = timeless_log(dir);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], " Center:   .0000000000000  1.0000000000000");
  EXPECT_EQ(lines[2], c.magnification_line);
  // Each case's line must have the same length as the two-digit-exponent line, so the extra
  // exponent digits take space from the padding to their left.
  EXPECT_EQ(lines[2].size(), std::string(" Magnification     .10000E+61,   Maximum Iterations per point 65534").size());
  // The deep-view line echoes the texts as given, for example "3.5e4899" unchanged, not
  // reformatted.
  EXPECT_EQ(lines[3], " Deep view: center x = 0, center y = " + centre_y + ", magnification = " + c.magnification +
                          ", iterations = " + c.iterations);
}

// Each exponent is one more than the one given, because the mantissa is kept in [0.1, 1): 1e200
// gives .10000E+201 and 1e4900, the largest value accepted, gives .10000E+4901. Iterations are
// right-aligned in five places, for example "  300".
INSTANTIATE_TEST_SUITE_P(
    Exponents, DeepLongExponents,
    ::testing::Values(
        LongExponentCase{"three_digits", "1e200", "300",
                         " Magnification    .10000E+201,   Maximum Iterations per point   300"},
        LongExponentCase{"four_digits", "3.5e4899", "200",
                         " Magnification   .35000E+4900,   Maximum Iterations per point   200"},
        LongExponentCase{"the_deepest", "1e4900", "100",
                         " Magnification   .10000E+4901,   Maximum Iterations per point   100"}),
    test::ParamName());

}  // namespace
}  // namespace zeno
