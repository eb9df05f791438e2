// zenoplot-render with --png and --view, as a user runs it: a picture's PNG
// passes pngcheck and ImageMagick's identify, and the PNG or the view file
// read back with --view gives the same picture file byte for byte; options
// given beside --view change its view; a bad view file is refused with one
// line and nothing is created.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../driver/test_support.hpp"
#include "driver/picture_export.hpp"
#include "driver/case_rules.hpp"
#include "driver/png_file.hpp"
#include "driver/view_file.hpp"
#include "support/param_name.hpp"

// Passed to posix_spawnp so each program inherits the test's environment.
extern char** environ;

namespace zeno {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// status stays -1 when the program could not be started.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `cwd`; standard output and error are caught.
Outcome run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
  // The output files live in a scratch directory of their own, which goes away when `io` leaves
  // scope, after they are read.
  TempDir io;
  const std::string out = (io / "out").string(), err = (io / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order, so the child enters `cwd` before it opens the output files.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> text{program};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  Outcome r;
  // posix_spawnp searches PATH, so pngcheck, identify and convert are found by name.
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = test::read_text(out);
  r.err = test::read_text(err);
  return r;
}

Outcome render(const std::vector<std::string>& args, const fs::path& cwd) {
  // Every render is quiet and uses two worker threads; the caller's options follow.
  std::vector<std::string> all{"--quiet", "--threads", "2"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(ZENO_RENDER_EXE, all, cwd);
}

// Splits on whitespace, so no value in PngCase::options may contain a space.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct PngCase {
  std::string name;
  // Split by words() before the run.
  std::string options;  // zenoplot-render's options for the picture
  int width;
  int colors;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

// Makes a picture with --png, checks the PNG with outside tools, then renders again from the PNG
// and from its view text saved as a file. Both runs must give the same picture file.
TEST_P(PngRoundTrip, ThePngIsWholeAndBothItsViewAndTheViewFileGiveTheSamePicture) {
  const PngCase& c = GetParam();
  TempDir first;
  std::vector<std::string> args = words(c.options);
  args.push_back("--png");
  const Outcome made = render(args, first.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const fs::path bmp = first / "ZENOPIC0.BMP";
  const fs::path png = first / "ZENOPIC0.PNG";
  // With --png, standard output holds two lines: the BMP path, then the PNG path.
  EXPECT_EQ(made.out, bmp.string() + "\n" + png.string() + "\n");
  const std::vector<uint8_t> want = test::read_bytes(bmp);

  // Image tools see a whole indexed PNG with its palette and its view.
  const Outcome check = run_program("pngcheck", {"-v", png.string()}, first.path());
  // The PNG must be 8-bit palette even for 16 colours, with exactly `colors` palette entries and
  // an iTXt chunk keyed "ZenoPlot view".
  ASSERT_EQ(check.status, 0) << "pngcheck (tools/deps.sh installs it): " << check.out << check.err;
  EXPECT_NE(check.out.find(std::to_string(c.width) + " x 480 image, 8-bit palette, non-interlaced"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(std::to_string(c.colors) + " palette entries"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("chunk iTXt"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("keyword: ZenoPlot view"), std::string::npos) << check.out;
  // The format prints width, height, type and palette count, then the text stored under the
  // "ZenoPlot view" key.
  const Outcome identify = run_program(
      "identify", {"-format", "%w %h %[type] %[png:PLTE.number_colors]|%[ZenoPlot view]", png.string()}, first.path());
  ASSERT_EQ(identify.status, 0) << "identify (ImageMagick, tools/deps.sh installs it): " << identify.err;
  // The view text read by the program's own reader must equal what identify shows under the same
  // key.
  const std::string view_text = *read_png_view_text(png.string()).text;
  EXPECT_EQ(identify.out, std::to_string(c.width) + " 480 Palette " + std::to_string(c.colors) + "|" + view_text);

  test::write_text(first / "view.zeno", view_text);
  for (const fs::path& source : {png, first / "view.zeno"}) {
    SCOPED_TRACE(source.filename().string());
    TempDir again;
    const Outcome r = render({"--view", source.string()}, again.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // A view the program wrote must read back with no warning at all.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::read_bytes(again / "ZENOPIC0.BMP"), want);
    // The two run logs are compared over their first 200 characters only.
    EXPECT_EQ(test::read_text(again / "ZENOPLOT.TXT").substr(0, 200), test::read_text(first / "ZENOPLOT.TXT").substr(0, 200));
  }
}

// The golden pictures' views: every rule, both colour modes, Border, the
// rounded-spacing branch; deep views past the ceiling.
INSTANTIATE_TEST_SUITE_P(
    Views, PngRoundTrip,
    ::testing::Values(
        PngCase{"escape_236_across_the_axis",
                "--size 640x480 --colors 236 --algorithm escape --center-x -1.25 --center-y 0 --magnification 6", 640, 236},
        PngCase{"escape_border_16",
                "--size 640x480 --colors 16 --algorithm escape --border --center-x -0.7454 --center-y 0.113 "
                "--magnification 60",
                640, 16},
        PngCase{"integer_236",
                "--size 640x480 --colors 236 --algorithm integer --center-x -0.1 --center-y 0.9 --magnification 12", 640,
                236},
        PngCase{"azimuthal_border_16",
                "--size 640x480 --colors 16 --algorithm azimuthal --angle 300 --border --border-width 1 --center-x -0.16 "
                "--center-y 1.04 --magnification 40",
                640, 16},
        PngCase{"rounded_spacing_escape_236",
                "--size 640x480 --colors 236 --algorithm escape --center-x -0.10109636384562 --center-y "
                "0.95628651080914 --magnification 17179869184",
                640, 236},
        PngCase{"deep_past_the_ceiling_236",
                "--deep --size 640x480 --colors 236 --center-x 0.0000000000000000000000000000000000000001 "
                "--center-y 1 --magnification 1e20",
                640, 236},
        PngCase{"deep_with_its_limit_16",
                "--deep --size 640x480 --colors 16 --center-x -0.000000000000000000001 --center-y "
                "1.0000000000000000000002 --magnification 3.5e21 --iterations 3000",
                640, 16},
        PngCase{"rounded_spacing_integer_border_16",
                "--size 640x480 --colors 16 --algorithm integer --border --center-x 0 --center-y 1 --magnification 2e11",
                640, 16}),
    test::ParamName());

TEST(RenderView, OptionsGivenBesideTheViewChangeIt) {
  TempDir dir;
  CaseParameters view;
  view.resolution_code = 1;
  view.width = 640;
  view.height = 480;
  view.screen_mode_code = {'V', '2'};
  view.center_x = -0.75;
  view.center_y = 0.6;  // far from the real axis: not moved onto the pixel grid
  view.magnification = 3.0f;
  test::write_text(dir / "start.zeno", write_view(view) + "note = mine\n");
  // The options after --view replace the file's algorithm and magnification; the center and screen
  // mode come from the file.
  const Outcome r = render({"--view", "start.zeno", "--algorithm", "integer", "--magnification", "12"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // An unknown key is a warning on standard error, not a refusal: the run still succeeds.
  EXPECT_EQ(r.err, "zenoplot-render: --view start.zeno: line 10: unknown key \"note\" skipped\n");
  const std::vector<std::string> log = test::crlf_lines(test::read_text(dir / "ZENOPLOT.TXT"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], " Output file is ZENOPIC0.BMP.  Screen mode is V2, algorithm I ");
  EXPECT_EQ(log[1], " Center:  -.7500000000000   .6000000000000");
  EXPECT_EQ(log[2].substr(0, 29), " Magnification     12.000    ");
}

TEST(RenderView, OptionsGivenBesideADeepViewChangeItsTexts) {
  TempDir dir;
  CaseParameters view;
  set_resolution(view, 1);
  set_color_mode(view, false);
  set_magnification_ceiling(view);
  // The deep view keeps center and magnification as texts. --center-y beside it replaces only that
  // text, and the fourth log line quotes the texts as given.
  set_deep_view(view, "0.0000000000000000000000000000000000000001", "1", "1e20", 0);
  test::write_text(dir / "deep.zeno", write_view(view));
  const Outcome r = render({"--view", "deep.zeno", "--center-y", "1.000000000000000000001", "--deep"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> log = test::crlf_lines(test::read_text(dir / "ZENOPLOT.TXT"));
  ASSERT_GE(log.size(), 4u);
  const std::string want =
      " Deep view: center x = 0.0000000000000000000000000000000000000001, center y = 1.000000000000000000001, "
      "magnification = 1e20, iterations = ";
  EXPECT_EQ(log[3].substr(0, want.size()), want);
}

struct BadView {
  std::string name;
  std::string file;
  // The exact message after "zenoplot-render: --view FILE: ".
  std::string error;  // after "zenoplot-render: --view FILE: "
};

void PrintTo(const BadView& c, std::ostream* os) { *os << c.name; }

class BadViewFile : public ::testing::TestWithParam<BadView> {};

// Every view file goes through the same checks: status 2, an exact one-line message, no standard
// output and an empty output directory.
TEST_P(BadViewFile, IsRefusedWithOneLineAndNothingIsCreated) {
  TempDir files;
  // One good picture to spoil, and a PNG another program wrote.
  ASSERT_EQ(render({"--size", "640x480", "--magnification", "2", "--png"}, files.path()).status, 0);
  const std::vector<uint8_t> png = test::read_bytes(files / "ZENOPIC0.PNG");
  // The first half of a picture's PNG, so the file ends partway through.
  test::write_text(files / "truncated.png", std::string(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  // An 8x8 PNG made by ImageMagick, which has no view text.
  const Outcome foreign = run_program("convert", {"-size", "8x8", "xc:red", "foreign.png"}, files.path());
  ASSERT_EQ(foreign.status, 0) << "convert (ImageMagick, tools/deps.sh installs it): " << foreign.err;
  // Seven lines, with the version line first and magnification last.
  const std::string good =
      "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\ncenter-x = -0.75\ncenter-y = 0.1\n"
      "magnification = 2\n";
  test::write_text(files / "empty.zeno", "");
  // substr(16) drops "ZenoPlot view 1\n", 16 characters, so only the version line changes.
  test::write_text(files / "version.zeno", "ZenoPlot view 9\n" + good.substr(16));
  test::write_text(files / "twice.zeno", good + "size = 640x480\n");
  test::write_text(files / "range.zeno", good.substr(0, good.size() - 18) + "magnification = 1e15\n");
  // A control sequence in a value; the message must show it escaped, as printable does.
  test::write_text(files / "escape.zeno", good + "border = \x1b[2J\n");

  TempDir out;
  const std::string path = (files / GetParam().file).string();
  const Outcome r = render({"--view", path}, out.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zenoplot-render: --view " + path + ": " + GetParam().error + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(out.names().empty());
}

// missing.zeno is never written, so that case tests a file that cannot be opened.
INSTANTIATE_TEST_SUITE_P(
    Files, BadViewFile,
    ::testing::Values(BadView{"empty", "empty.zeno", "empty: a view begins with \"ZenoPlot view 1\""},
                      BadView{"truncated_png", "truncated.png", "the PNG is cut short: the file ends before the picture does"},
                      BadView{"foreign_png", "foreign.png",
                              "a PNG without a view: it has no \"ZenoPlot view\" text (ZenoPlot did not write it)"},
                      BadView{"unknown_version", "version.zeno", "line 1: view format version 9; this ZenoPlot reads version 1"},
                      BadView{"key_twice", "twice.zeno", "line 8: size given twice (first on line 2)"},
                      BadView{"out_of_range", "range.zeno",
                              "line 7: magnification = 1e15: allowed: a number from 0.125 to 1.4073749e+13"},
                      BadView{"control_characters", "escape.zeno",
                              "line 8: border = \\x1b[2J: allowed: on or off"},
                      BadView{"missing", "missing.zeno", "cannot be opened"}),
    test::ParamName());

// What may already be under the PNG's name.
struct PngName {
  std::string name;
  std::function<void(const fs::path& png, const fs::path& outside)> make;
  // An empty string means the old file is replaced and the run succeeds.
  std::string refused;  // why it is not replaced; "" when it is
};

void PrintTo(const PngName& c, std::ostream* os) { *os << c.name; }

class PngNameTaken : public ::testing::TestWithParam<PngName> {};

// The PNG is made as the picture file is: it takes its name only when whole,
// replaces nothing but a regular file of one name, never writes through a
// link, and leaves no hidden file; a refusal keeps the picture.
TEST_P(PngNameTaken, ThePngReplacesOnlyARegularFileOfOneName) {
  const PngName& c = GetParam();
  TempDir dir, elsewhere;
  const fs::path png = dir / "ZENOPIC0.PNG";
  const fs::path outside = elsewhere / "precious";
  test::write_text(outside, "precious");
  // Puts something under the PNG's name before the run. `outside` is a file in another directory
  // that must keep its text.
  c.make(png, outside);
  std::set<std::string> before = dir.names();

  const Outcome r = render({"--size", "640x480", "--png"}, dir.path());
  const fs::path bmp = dir / "ZENOPIC0.BMP";
  EXPECT_EQ(test::read_text(outside), "precious");
  // The PNG's name is already in `before` in every case, so only the BMP and the run log may be
  // added.
  before.insert({"ZENOPIC0.BMP", "ZENOPLOT.TXT"});
  EXPECT_EQ(dir.names(), before);  // no hidden or partial file
  ASSERT_TRUE(fs::is_regular_file(bmp));
  // The picture is whole at 640 wide, whether or not the PNG was refused.
  EXPECT_EQ(read_picture_file(bmp.string()).width, 640);
  if (c.refused.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, bmp.string() + "\n" + png.string() + "\n");
    // The old text "old" has no view, so a readable view text shows the PNG was replaced.
    EXPECT_TRUE(read_png_view_text(png.string()).text) << "the PNG was not replaced";
  } else {
    // A refused PNG gives status 1, yet standard output still names the finished BMP.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, bmp.string() + "\n");
    EXPECT_EQ(r.err, "zenoplot-render: " + png.string() + ": not overwritten: " + c.refused +
                         "; the PNG only replaces a regular file of one name (the picture " + bmp.string() +
                         " is complete and kept)\n");
  }
}

// Only a plain old file is replaced; every link kind and a directory are refused with their own
// reason.
INSTANTIATE_TEST_SUITE_P(
    Names, PngNameTaken,
    ::testing::Values(
        PngName{"an_old_png", [](const fs::path& png, const fs::path&) { test::write_text(png, "old"); }, ""},
        PngName{"a_link_out_of_the_directory",
                [](const fs::path& png, const fs::path& outside) { fs::create_symlink(outside, png); },
                "it is a symbolic link"},
        PngName{"a_dangling_link",
                [](const fs::path& png, const fs::path& outside) { fs::create_symlink(outside.string() + "-not", png); },
                "it is a symbolic link"},
        PngName{"a_hard_link", [](const fs::path& png, const fs::path& outside) { fs::create_hard_link(outside, png); },
                "it has other names (hard links)"},
        PngName{"a_directory", [](const fs::path& png, const fs::path&) { fs::create_directory(png); },
                "it is not a regular file"}),
    test::ParamName());

}  // namespace
}  // namespace zeno
