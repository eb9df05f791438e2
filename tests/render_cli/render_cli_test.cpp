// The batch renderer as a user runs it: a separate process in a scratch
// directory, checked by its exit status, its output and the files it leaves.
// What it does under faults (full disks, signals, links, odd values) is in
// fault_test.cpp.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../driver/test_support.hpp"
#include "renderer_process.hpp"
#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

namespace fs = std::filesystem;
using test::Bmp;
using test::TempDir;

using test::RunOptions;
using test::RunResult;

// The renderer runs as its own process. run_renderer catches its standard output and error in a
// scratch directory of their own, so `cwd` holds only what the renderer writes.
RunResult run(const std::vector<std::string>& args, const fs::path& cwd, RunOptions options = {}) {
  return test::run_renderer(args, cwd, options);
}

// The run log of `dir`, split on its CRLF line ends.
std::vector<std::string> log_lines(const TempDir& dir) { return test::crlf_lines(test::read_text(dir / "ZENOPLOT.TXT")); }

// What the interactive program's one-case sequence writes for the same case.
struct Reference {
  // The whole picture file, compared byte for byte with the batch renderer's file.
  std::vector<uint8_t> picture;
  // The first three run log lines: file name and screen mode, center, magnification. The timing
  // line after them changes from run to run, so it is left out.
  std::vector<std::string> case_lines;
};

// Renders one case inside this process with the headless runtime. The fresh scratch directory is
// made the current directory, so the picture takes the first name, ZENOPIC0.BMP.
Reference interactive_picture(const std::function<void(CaseParameters&)>& set) {
  TempDir dir;
  test::CurrentDirectory cd(dir.path());
  HeadlessRuntime runtime;
  install_runtime(&runtime);
  auto s = std::make_unique<Session>();
  set(s->params);
  set_magnification_ceiling(s->params);
  compute_picture(*s);
  // A picture that stopped early would leave different bytes, so completion is checked before the
  // file is read.
  EXPECT_TRUE(s->loop.picture_complete);
  // The picture and run log are read back from disk only after the program files are closed.
  close_program_files(*s);
  Reference ref;
  ref.picture = test::read_bytes(dir / "ZENOPIC0.BMP");
  const auto lines = log_lines(dir);
  // Keeps the three case lines; this assumes the log has at least three lines.
  ref.case_lines.assign(lines.begin(), lines.begin() + 3);
  return ref;
}

// With no options the defaults give an 800x600, 8-bit picture with 236 palette entries, screen
// mode S2 and algorithm E.
TEST(RenderCli, DefaultRun) {
  TempDir dir;
  const RunResult r = run({}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard output carries only the picture's full path, ended by a newline.
  EXPECT_EQ(r.out, (dir / "ZENOPIC0.BMP").string() + "\n");
  EXPECT_EQ(r.err, "");  // no progress bar when standard error is not a terminal
  EXPECT_EQ(dir.names(), (std::set<std::string>{"ZENOPIC0.BMP", "ZENOPLOT.TXT"}));

  const std::string log = test::read_text(dir / "ZENOPLOT.TXT");
  const auto lines = test::crlf_lines(log);
  // Five lines: three case lines, the timing line and an empty one. The log therefore ends in two
  // CRLFs, as the check at its last four bytes requires.
  ASSERT_EQ(lines.size(), 5u) << log;
  EXPECT_EQ(lines[0], " Output file is ZENOPIC0.BMP.  Screen mode is S2, algorithm E ");
  EXPECT_EQ(lines[1], " Center:  -.7454298994000   .1145833363688");
  EXPECT_EQ(lines[2], " Magnification     .90000    ,   Maximum Iterations per point   271");
  EXPECT_TRUE(test::is_timing_line(lines[3])) << lines[3];
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");

  const Bmp bmp = Bmp::load(dir / "ZENOPIC0.BMP");
  // 480000 of these bytes are the one-byte pixels; the rest is headers and palette.
  EXPECT_EQ(bmp.bytes.size(), 481600u);
  EXPECT_EQ(bmp.width, 800);
  EXPECT_EQ(bmp.height, 600);
  EXPECT_EQ(bmp.bits, 8);
  EXPECT_EQ(bmp.compression, 0u);
  // Each entry must equal build_palette(false)'s entry at the same index; the index is printed on
  // a failure.
  ASSERT_EQ(bmp.palette.size(), 236u);
  Palette palette;
  build_palette(false, palette);
  for (std::size_t i = 0; i < 236; ++i) EXPECT_EQ(bmp.palette[i], palette.entries[i]) << i;
  EXPECT_EQ(bmp.palette[0], 0x000000u);    // black for the set
  EXPECT_EQ(bmp.palette[235], 0xFFFFFFu);  // white for the program's own drawing
  // (-0.1, 0) is inside the main cardioid: column 400 + 186, the real-axis row 300 + 33.
  EXPECT_EQ(bmp.index(586, 333), 0);
  // The corners are far outside the set.
  for (auto [c, r] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}}) {
    // The corners must take an index from 1 to 234, neither the set's black (0) nor the program's
    // white (235).
    EXPECT_GT(bmp.index(c, r), 0);
    EXPECT_LT(bmp.index(c, r), 235);
  }

  // An empty setter leaves the interactive defaults, which must match a run given no options.
  const Reference ref = interactive_picture([](CaseParameters&) {});
  EXPECT_EQ(bmp.bytes, ref.picture);
}

// A second run in the same directory takes the next name, ZENOPIC1, and adds its group to the run
// log after the first run's text.
TEST(RenderCli, SecondRunTakesTheNextNameAndAppends) {
  TempDir dir;
  // 640x480 with 16 colours is screen mode V1, as the line checked at 160 shows.
  const std::vector<std::string> args{"--size", "640x480", "--colors", "16", "--magnification", "0.5"};
  ASSERT_EQ(run(args, dir.path()).status, 0);
  const std::string first_log = test::read_text(dir / "ZENOPLOT.TXT");
  const RunResult second = run(args, dir.path());
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, (dir / "ZENOPIC1.BMP").string() + "\n");
  const std::string log = test::read_text(dir / "ZENOPLOT.TXT");
  // The log is appended to, not rewritten: its first bytes are the whole first log.
  EXPECT_EQ(log.substr(0, first_log.size()), first_log);
  const auto lines = test::crlf_lines(log);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], " Output file is ZENOPIC1.BMP.  Screen mode is V1, algorithm E ");
  EXPECT_TRUE(test::is_timing_line(lines[8])) << lines[8];
  // The same options give the same bytes, so the file name is not stored in the picture.
  EXPECT_EQ(test::read_bytes(dir / "ZENOPIC0.BMP"), test::read_bytes(dir / "ZENOPIC1.BMP"));
}

// Renderers started together in one directory take different names, and
// each run log group names the file its picture went to.
TEST(RenderCli, RenderersStartedTogetherTakeDifferentNames) {
  // `dir` is shared by both renderers; io_a and io_b keep each process's standard output and error
  // apart.
  TempDir dir, io_a, io_b;
  const std::vector<std::string> args{"--size", "640x480", "--colors", "16", "--quiet"};
  // start_renderer returns right after the fork, so both renderers run at once before either is
  // waited for.
  const pid_t a = test::start_renderer(args, dir.path(), io_a.path());
  const pid_t b = test::start_renderer(args, dir.path(), io_b.path());
  const RunResult ra = test::finish_renderer(a, io_a.path());
  const RunResult rb = test::finish_renderer(b, io_b.path());
  ASSERT_EQ(ra.status, 0) << ra.err;
  ASSERT_EQ(rb.status, 0) << rb.err;
  // Each standard output names its own picture path, so the two differ when the names differ.
  EXPECT_NE(ra.out, rb.out);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"ZENOPIC0.BMP", "ZENOPIC1.BMP", "ZENOPLOT.TXT"}));
  std::set<std::string> logged;
  for (const std::string& line : log_lines(dir))
    if (line.rfind(" Output file is ", 0) == 0) logged.insert(line.substr(16, 12));
  EXPECT_EQ(logged, (std::set<std::string>{"ZENOPIC0.BMP", "ZENOPIC1.BMP"}));
  // Ten lines: each run wrote its whole group of five.
  EXPECT_EQ(log_lines(dir).size(), 10u);
  EXPECT_EQ(test::read_bytes(dir / "ZENOPIC0.BMP"), test::read_bytes(dir / "ZENOPIC1.BMP"));
}

// The batch renderer writes what the interactive program writes for the same case.
struct SameCase {
  // The case's label, the arguments added after the fixed size and colours, and the change that
  // gives the same case to the interactive parameters.
  std::string name;
  std::vector<std::string> args;
  std::function<void(CaseParameters&)> set;
};

inline void PrintTo(const SameCase& t, std::ostream* os) { *os << t.name; }

// The fixed part of every case: resolution 1 and colour mode true, which the batch run asks for
// with --size 640x480 --colors 16.
void small(CaseParameters& p) {
  set_resolution(p, 1);
  set_color_mode(p, true);
}

class SameAsInteractive : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAsInteractive, PictureAndCaseLines) {
  TempDir dir;
  std::vector<std::string> args{"--size", "640x480", "--colors", "16"};
  // The case's own arguments come after the fixed ones.
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult r = run(args, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Mirrors the argument order: small() for the fixed options first, then the case's own setter.
  const Reference ref = interactive_picture([&](CaseParameters& p) {
    small(p);
    GetParam().set(p);
  });
  EXPECT_EQ(test::read_bytes(dir / "ZENOPIC0.BMP"), ref.picture);
  const auto lines = log_lines(dir);
  ASSERT_EQ(lines.size(), 5u);
  // Only the three case lines are compared; the timing line differs between runs.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), ref.case_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsInteractive,
    ::testing::Values(
        SameCase{"negative_values_as_separate_arguments",
                 {"--center-x", "-1.25", "--center-y", "-.25", "--magnification", "3"},
                 [](CaseParameters& p) {
                   // The values match the arguments. magnification is a float, hence 3.0f. "-.25"
                   // and "-1.25" must be read as values, not as options.
                   p.center_x = -1.25;
                   p.center_y = -0.25;
                   p.magnification = 3.0f;
                 }},
        SameCase{"values_after_equals_signs",
                 {"--center-x=-1.25", "--center-y=-.25", "--magnification=3"},
                 [](CaseParameters& p) {
                   p.center_x = -1.25;
                   p.center_y = -0.25;
                   p.magnification = 3.0f;
                 }},
        SameCase{"bounds_are_inclusive",
                 {"--center-x", "0.75", "--center-y", "-1.5", "--magnification", "0.125", "--border", "--border-width",
                  "-0.5"},
                 [](CaseParameters& p) {
                   // center x 0.75, center y -1.5 and magnification 0.125 sit on the accepted
                   // bounds; RefusedInput refuses values just past the first two.
                   p.center_x = 0.75;
                   p.center_y = -1.5;
                   p.magnification = 0.125f;
                   p.border_enabled = true;
                   p.border_width = -0.5f;
                   mark_border(p);
                 }},
        SameCase{"azimuthal_angle_brought_into_range",
                 {"--algorithm", "azimuthal", "--angle", "-90", "--magnification", "0.7"},
                 [](CaseParameters& p) {
                   // The angle -90 is brought into range as 270, and set_algorithm gets the angle
                   // already brought into range.
                   set_algorithm(p, Algorithm::azimuthal, 270);
                   p.magnification = 0.7f;
                 }},
        SameCase{"azimuthal_multiple_of_360_with_border",
                 {"--algorithm", "azimuthal", "--angle", "-720", "--border", "--magnification", "0.7"},
                 [](CaseParameters& p) {
                   // -720 is a multiple of 360 and is expected to become 360, not 0.
                   set_algorithm(p, Algorithm::azimuthal, 360);
                   p.border_enabled = true;
                   mark_border(p);
                   p.magnification = 0.7f;
                 }},
        SameCase{"integer_with_border_width",
                 {"--algorithm", "integer", "--border", "--border-width", "1.5", "--center-x", "-0.7454",
                  "--center-y", "0.113", "--magnification", "40"},
                 [](CaseParameters& p) {
                   set_algorithm(p, Algorithm::integer);
                   p.border_enabled = true;
                   mark_border(p);
                   p.border_width = 1.5f;
                   p.center_x = -0.7454;
                   p.center_y = 0.113;
                   p.magnification = 40.0f;
                 }},
        SameCase{"single_precision_magnification", {"--magnification", "1.1"},
                 [](CaseParameters& p) { p.magnification = 1.1f; }}),
    test::ParamName());

// 1024x768 with 16 colours is screen mode X1 and gives a 4-bit picture with a 16-entry palette.
TEST(RenderCli, EightBitSmallPicture) {
  TempDir dir;
  const RunResult r = run({"--size", "1024x768", "--colors", "16", "--magnification", "0.25", "--quiet"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const Bmp bmp = Bmp::load(dir / "ZENOPIC0.BMP");
  // 393216 of these bytes are the pixels, two to a byte (1024 x 768 / 2); the rest is headers and
  // palette.
  EXPECT_EQ(bmp.bytes.size(), 393728u);
  EXPECT_EQ(bmp.bits, 4);
  EXPECT_EQ(bmp.palette.size(), 16u);
  EXPECT_EQ(log_lines(dir)[0], " Output file is ZENOPIC0.BMP.  Screen mode is X1, algorithm E ");
}

// Refused input: status 2, one line naming the option and the value, nothing created.
struct BadInput {
  std::string name;
  std::vector<std::string> args;
  // Compared with find, so only this text has to appear somewhere in standard error.
  std::string mentioned;  // must appear in the message
};

inline void PrintTo(const BadInput& t, std::ostream* os) { *os << t.name; }

class RefusedInput : public ::testing::TestWithParam<BadInput> {};

// A refusal means exit status 2, nothing on standard output, exactly one newline on standard error
// and no file left in the directory.
TEST_P(RefusedInput, ExitsWithStatus2AndCreatesNothing) {
  TempDir dir;
  const RunResult r = run(GetParam().args, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().mentioned), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(dir.names().empty());
}

// Out-of-range values sit just past a bound. The message must quote the option and its value
// joined by a space, even when the value was given after '=' (center_y_above). The magnification
// ceiling changes with --size.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInput,
    ::testing::Values(
        BadInput{"unknown_option", {"--frobnicate"}, "--frobnicate"},
        BadInput{"stray_argument", {"picture"}, "picture"},
        BadInput{"size_not_listed", {"--size", "640x400"}, "--size 640x400"},
        BadInput{"size_words", {"--size", "large"}, "--size large"},
        BadInput{"colors_not_listed", {"--colors", "256"}, "--colors 256"},
        BadInput{"algorithm_unknown", {"--algorithm", "fancy"}, "--algorithm fancy"},
        BadInput{"center_x_above", {"--center-x", "0.7500001"}, "--center-x 0.7500001"},
        BadInput{"center_x_below", {"--center-x", "-2.0000001"}, "--center-x -2.0000001"},
        BadInput{"center_y_above", {"--center-y=1.6"}, "--center-y 1.6"},
        BadInput{"center_y_below", {"--center-y", "-1.5000001"}, "--center-y -1.5000001"},
        BadInput{"center_not_a_number", {"--center-y", "abc"}, "--center-y abc"},
        BadInput{"center_with_trailing_text", {"--center-x", "-0.5x"}, "--center-x -0.5x"},
        BadInput{"center_empty", {"--center-x="}, "--center-x"},
        BadInput{"magnification_zero", {"--magnification", "0"}, "--magnification 0"},
        BadInput{"magnification_below", {"--magnification", "0.1"}, "--magnification 0.1"},
        BadInput{"magnification_negative", {"--magnification", "-3"}, "--magnification -3"},
        BadInput{"magnification_above_ceiling", {"--magnification", "2e13"}, "--magnification 2e13"},
        // The 7-digit text of the 640 ceiling reads back above it.
        BadInput{"magnification_ceiling_text_640", {"--size", "640x480", "--magnification", "1.759219E+13"},
                 "--magnification 1.759219E+13"},
        BadInput{"magnification_ceiling_depends_on_size", {"--size", "1280x1024", "--magnification", "1e13"},
                 "--magnification 1e13"},
        BadInput{"border_width_above", {"--border", "--border-width", "1.6"}, "--border-width 1.6"},
        // Below what the dialog's six-character width box can show.
        BadInput{"border_width_below", {"--border", "--border-width", "-100"},
                 "--border-width -100: allowed: a number from -99.99 to 1.5"},
        BadInput{"border_width_not_a_number", {"--border-width", "wide"}, "--border-width wide"},
        BadInput{"angle_fraction", {"--algorithm", "azimuthal", "--angle", "1.5"}, "--angle 1.5"},
        BadInput{"threads_negative", {"--threads", "-1"}, "--threads -1"},
        BadInput{"directory_missing", {"--directory", "/nonexistent/zeno"}, "--directory /nonexistent/zeno"},
        BadInput{"directory_is_a_file", {"--directory", "/etc/hostname"}, "--directory /etc/hostname"}),
    test::ParamName());

// --help prints the options on standard output, exits 0 and creates nothing.
TEST(RenderCli, Help) {
  TempDir dir;
  const RunResult r = run({"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--center-x"), std::string::npos);
  EXPECT_TRUE(dir.names().empty());
}

// --directory sends both files to `dir` and makes standard output print the path there. The
// current directory, `elsewhere`, must stay empty.
TEST(RenderCli, DirectoryOption) {
  TempDir dir, elsewhere;
  const RunResult r = run({"--directory", dir.path().string(), "--size", "640x480", "--magnification", "0.5"},
                    elsewhere.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (dir / "ZENOPIC0.BMP").string() + "\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"ZENOPIC0.BMP", "ZENOPLOT.TXT"}));
  EXPECT_TRUE(elsewhere.names().empty());
}

// --- files that cannot be written: status 1, the path and the reason, no picture left ---

TEST(RenderCliFiles, RunLogCannotBeOpened) {
  // A directory named ZENOPLOT.TXT makes opening the run log fail. The message must carry both the
  // path and the system's reason, "Is a directory".
  TempDir dir;
  fs::create_directory(dir / "ZENOPLOT.TXT");
  const RunResult r = run({"--size", "640x480"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find((dir / "ZENOPLOT.TXT").string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
  // No picture is left beside it: the directory is the only entry.
  EXPECT_EQ(dir.names(), std::set<std::string>{"ZENOPLOT.TXT"});
}

// Regular files hold every name from ZENOPIC0 to ZENOPICZ. The error must name ZENOPIC_.BMP, a
// directory here, so that name is the one tried after them.
TEST(RenderCliFiles, PictureCannotBeCreated) {
  TempDir dir;
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    test::write_text(dir / (std::string("ZENOPIC") + c + ".BMP"), "kept");
  fs::create_directory(dir / "ZENOPIC_.BMP");
  const RunResult r = run({"--size", "640x480"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((dir / "ZENOPIC_.BMP").string()), std::string::npos) << r.err;
  // When no picture can be made, no run log is created and the files already there keep their
  // contents.
  EXPECT_FALSE(fs::exists(dir / "ZENOPLOT.TXT"));
  EXPECT_EQ(test::read_text(dir / "ZENOPIC0.BMP"), "kept");
}

TEST(RenderCliFiles, DirectoryWithoutFiles) {
  // The run starts in the temporary directory, so nothing can land in the test's own directory.
  // The renderer must report the picture path under /proc and leave no file there.
  const RunResult r = run({"--directory", "/proc", "--size", "640x480"}, fs::temp_directory_path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/proc/ZENOPIC0.BMP"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("/proc/ZENOPIC0.BMP"));
}

}  // namespace
}  // namespace zeno
