/*
 * Tests the run log: the case lines and window title built from case parameters and a derived
 * view, the timing lines, and how the log file is opened, written and closed. The calls run as
 * open_run_log, then write_case_lines once or more, then write_timing_line, which also closes the
 * log, or close_run_log. The file tests show that earlier content is kept and appended to, that a
 * torn last line is ended first, that a write that cannot finish leaves the file unchanged, and
 * that a directory, link or pipe is refused with a FileError naming path and reason.
 */
#include "driver/run_log.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "driver/case_rules.hpp"
#include "driver/picture_file.hpp"
#include "driver/view.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::CurrentDirectory;
using test::TempDir;

// The start-up case at 800 x 600 after derive_view.
struct DefaultCase {
  CaseParameters params;
  ViewSetup view;
  // The ceiling for an 800-pixel width is set before derive_view fills the view; the expected
  // lines below show the resulting limit of 271.
  DefaultCase() {
    params.max_magnification = max_magnification_for_width(800);
    derive_view(params, view);
  }
};

TEST(RunLog, DefaultCaseLines) {
  DefaultCase d;
  // Numbers are written without a zero before the point, and every line ends in CR LF.
  EXPECT_EQ(case_lines("ZENOPIC0.BMP", d.params, d.view),
            " Output file is ZENOPIC0.BMP.  Screen mode is S2, algorithm E \r\n"
            " Center:  -.7454298994000   .1145833363688\r\n"
            " Magnification     .90000    ,   Maximum Iterations per point   271\r\n");
  // The title gives the centre to twelve decimals, one fewer than the log line.
  EXPECT_EQ(picture_window_title(d.params), "Mandelbrot Set at ( -.745429899400,  .114583336369), x   .900");
}

TEST(RunLog, CodesAreWrittenAsStored) {
  DefaultCase d;
  // The two-character codes are copied into the line as they are, even letters that are not real
  // mode or algorithm codes.
  d.params.screen_mode_code = {'V', '1'};
  d.params.algorithm_code = {'A', 'B'};
  const std::string lines = case_lines("ZENOPIC_.BMP", d.params, d.view);
  EXPECT_EQ(lines.substr(0, lines.find("\r\n")), " Output file is ZENOPIC_.BMP.  Screen mode is V1, algorithm AB");
}

struct MagnificationCase {
  float magnification;
  // Fourteen columns in all, matching the fixed column layout of the line.
  std::string log_field;    // General(14, 5)
  std::string title_tail;   // after "), x", trailing blanks removed
};

inline void PrintTo(const MagnificationCase& t, std::ostream* os) {
  char text[32];
  // With no precision given, to_chars writes the shortest text that reads back as the same float,
  // so each test name tells its value exactly.
  const auto end = std::to_chars(text, text + sizeof text, t.magnification).ptr;  // the shortest exact form
  *os << "magnification " << std::string_view(text, static_cast<std::size_t>(end - text));
}

class MagnificationLayouts : public ::testing::TestWithParam<MagnificationCase> {};

TEST_P(MagnificationLayouts, LogLineAndTitle) {
  const MagnificationCase& t = GetParam();
  DefaultCase d;
  d.params.magnification = t.magnification;
  // A five-digit limit keeps the rest of the line fixed, so only the magnification field varies
  // between examples.
  d.view.iteration_limit = 65534;
  const std::string lines = case_lines("ZENOPIC0.BMP", d.params, d.view);
  const std::string third = test::crlf_lines(lines).at(2);
  EXPECT_EQ(third, " Magnification " + t.log_field + ",   Maximum Iterations per point 65534");
  const std::string title = picture_window_title(d.params);
  // The offset of 4 skips the "), x" marker itself.
  EXPECT_EQ(title.substr(title.find("), x") + 4), t.title_tail);
}

// The switch to E form follows the rounded value: 99999.4 stays "99999." at five significant
// digits, while 99999.6 rounds to 100000 and becomes ".10000E+06"; the title turns to E form from
// 1000 up, so 999.4 stays "999.".
INSTANTIATE_TEST_SUITE_P(Examples, MagnificationLayouts,
                         ::testing::Values(MagnificationCase{0.9f, "    .90000    ", "   .900"},
                                           MagnificationCase{123456.7f, "    .12346E+06", "  1.235E+05"},
                                           MagnificationCase{99999.4f, "    99999.    ", "  1.000E+05"},
                                           MagnificationCase{99999.6f, "    .10000E+06", "  1.000E+05"},
                                           MagnificationCase{1000.0f, "    1000.0    ", "  1.000E+03"},
                                           MagnificationCase{999.4f, "    999.40    ", "   999."}),
                         test::ParamName());

TEST(RunLog, TimingLines) {
  // The arguments are total, hours, minutes and seconds; 35712044 with 0, 1 and 23.4 gives "0:
  // 1:23.4", a blank standing where a leading zero would be.
  EXPECT_EQ(timing_lines(35712044, 0, 1, 23.4f),
            " Total iterations =   35712044,   Execution time   0: 1:23.4\r\n\r\n");
  // Totals beyond 32 bits fit the 11 columns.
  EXPECT_EQ(timing_lines(3000000000LL, 12, 34, 0.5f),
            " Total iterations = 3000000000,   Execution time  12:34:  .5\r\n\r\n");
}

TEST(RunLog, TimingLineShapeCheck) {
  EXPECT_TRUE(test::is_timing_line(" Total iterations =   35712044,   Execution time   0: 1:23.4"));
  EXPECT_TRUE(test::is_timing_line(" Total iterations =          0,   Execution time  23:59:  .0"));
  // Two decimals of seconds, and a stray character after the tenths, both break the shape.
  EXPECT_FALSE(test::is_timing_line(" Total iterations =   35712044,   Execution time   0: 1:23.45"));
  EXPECT_FALSE(test::is_timing_line(" Total iterations =   35712044,   Execution time   0:01:23.4x"));
}

// Three stopped pictures and a completed one: four groups of case lines and
// one timing pair, appended after what the log already held.
TEST(RunLog, StoppedPicturesLeaveTheLogOpen) {
  TempDir dir;
  test::write_text(dir / "ZENOPLOT.TXT", "earlier run\r\n");
  CurrentDirectory cd(dir.path());
  DefaultCase d;
  // One RunLog is opened four times without closing; the appended text shows the earlier content
  // is kept and nothing is duplicated.
  RunLog log;
  const std::string group = case_lines("ZENOPIC0.BMP", d.params, d.view);
  for (int i = 0; i < 4; ++i) {
    open_run_log(log);
    ASSERT_GE(log.fd, 0);
    write_case_lines(log, "ZENOPIC0.BMP", d.params, d.view);
  }
  write_timing_line(log, 6701223, 0, 0, 0.2f);
  // Writing the timing pair closes the log, while the path stays recorded.
  EXPECT_EQ(log.fd, -1);
  EXPECT_EQ(log.path, (dir / "ZENOPLOT.TXT").string());
  EXPECT_EQ(test::read_text(dir / "ZENOPLOT.TXT"),
            "earlier run\r\n" + group + group + group + group +
                " Total iterations =    6701223,   Execution time   0: 0:  .2\r\n\r\n");
}

TEST(RunLog, OpenFailureNamesPathAndReason) {
  TempDir dir;
  // A directory in the log's place makes the open fail, and the message carries the system reason
  // text.
  std::filesystem::create_directory(dir / "ZENOPLOT.TXT");
  CurrentDirectory cd(dir.path());
  RunLog log;
  try {
    open_run_log(log);
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find((dir / "ZENOPLOT.TXT").string()), std::string::npos) << what;
    EXPECT_NE(what.find("Is a directory"), std::string::npos) << what;
  }
  EXPECT_EQ(log.fd, -1);
}

// --- whole lines only ---

// A log whose last line was torn (by a crash or a full disk) gets a line end
// before the next lines, so they never run on from the fragment.
TEST(RunLog, TornLastLineIsEndedBeforeTheNextLines) {
  // The second case ends in a lone CR, so only the LF is added, not a whole CR LF.
  const std::pair<std::string, std::string> cases[] = {
      {" Total iterations =    ", "\r\n"},
      {" x\r", "\n"},  // torn between the two characters of a line end
  };
  for (const auto& [earlier, ending] : cases) {
    TempDir dir;
    test::write_text(dir / "ZENOPLOT.TXT", earlier);
    CurrentDirectory cd(dir.path());
    DefaultCase d;
    RunLog log;
    open_run_log(log);
    write_case_lines(log, "ZENOPIC0.BMP", d.params, d.view);
    close_run_log(log);
    EXPECT_EQ(test::read_text(dir / "ZENOPLOT.TXT"),
              earlier + ending + case_lines("ZENOPIC0.BMP", d.params, d.view));
  }
}

// Lines that do not fit are taken back: the log is exactly as before.
TEST(RunLog, WriteThatCannotCompleteLeavesTheLogAsItWas) {
  TempDir dir;
  const std::string earlier = " earlier\r\n";
  test::write_text(dir / "ZENOPLOT.TXT", earlier);
  CurrentDirectory cd(dir.path());
  DefaultCase d;
  RunLog log;
  open_run_log(log);
  // Room for 20 more bytes: the write stops part way through the first line.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
  // process.
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  // Twenty bytes beyond the existing content is less than the first case line, so the write fails
  // part way.
  rlimit limited{earlier.size() + 20, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool threw = false;
  try {
    write_case_lines(log, "ZENOPIC0.BMP", d.params, d.view);
  } catch (const FileError& e) {
    threw = true;
    EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);
  EXPECT_TRUE(threw);
  close_run_log(log);
  // The partial bytes were taken back, so only the earlier line remains.
  EXPECT_EQ(test::read_text(dir / "ZENOPLOT.TXT"), earlier);
}

// The run log is written only as a regular file of the output directory.
TEST(RunLog, LinkOrSpecialFileIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const TempDir& dir, const TempDir& elsewhere)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"symbolic link",
       [](const TempDir& dir, const TempDir& elsewhere) {
         // The link targets a file in another directory; its content is checked afterwards to show
         // nothing was written through the link.
         std::filesystem::create_symlink(elsewhere / "precious", dir / "ZENOPLOT.TXT");
       },
       "it is a symbolic link"},
      {"named pipe", [](const TempDir& dir, const TempDir&) { ::mkfifo((dir / "ZENOPLOT.TXT").c_str(), 0644); },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure from this loop pass.
    SCOPED_TRACE(c.name);
    TempDir dir, elsewhere;
    test::write_text(elsewhere / "precious", "precious");
    c.make(dir, elsewhere);
    CurrentDirectory cd(dir.path());
    RunLog log;
    try {
      open_run_log(log);
      FAIL() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find((dir / "ZENOPLOT.TXT").string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(log.fd, -1);
    EXPECT_EQ(test::read_text(elsewhere / "precious"), "precious");
  }
}

}  // namespace
}  // namespace zeno
