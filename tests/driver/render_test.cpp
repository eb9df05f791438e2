/*
 * Tests the render driver: the middle-out row order, the elapsed time and its run-log text, and
 * compute_picture run end to end on the in-memory HeadlessRuntime. The RenderTest fixture installs
 * that runtime and sets a 640 x 480 sixteen-colour case in a temporary directory. Each run
 * therefore leaves its picture, ZENOPIC*.BMP, and its run log, ZENOPLOT.TXT, there. After
 * compute_picture, the window's pixels, palette, title, mouse registrations and status reports are
 * compared with the file, the log and the Session. on_row_done hooks inject stop requests, mouse
 * presses and write failures between rows.
 */
#include "driver/render.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "driver/format.hpp"
#include "driver/view.hpp"
#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::Bmp;
using test::CurrentDirectory;
using test::TempDir;

// --- row order ---

TEST(RowOrder, EvenHeightStartsWithTheMiddleAndEndsAtTheEdges) {
  // Even height: rows 240 and 239 come first, then alternately one below and one above (238, 241,
  // 237, 242). The order ends with the pair 0 and 479 at positions 478 and 479.
  const std::vector<int> order = row_order(480);
  const std::vector<int> head(order.begin(), order.begin() + 6);
  EXPECT_EQ(head, (std::vector<int>{240, 239, 238, 241, 237, 242}));
  EXPECT_EQ(order[478], 0);
  EXPECT_EQ(order[479], 479);
}

TEST(RowOrder, OddHeight) {
  // Odd height: row 240 alone, then the pairs 239/241 down to 0/480. 240 pairs plus one row make
  // 481.
  const std::vector<int> order = row_order(481);
  const std::vector<int> head(order.begin(), order.begin() + 5);
  EXPECT_EQ(head, (std::vector<int>{240, 239, 241, 238, 242}));
  EXPECT_EQ(order[479], 0);
  EXPECT_EQ(order[480], 480);
}

TEST(RowOrder, EveryRowExactlyOnce) {
  // Heights 1 to 4 cover the smallest even and odd cases.
  for (int height : {1, 2, 3, 4, 479, 480, 481, 600, 768, 1024}) {
    std::vector<int> order = row_order(height);
    ASSERT_EQ(static_cast<int>(order.size()), height) << height;
    std::sort(order.begin(), order.end());
    for (int r = 0; r < height; ++r) ASSERT_EQ(order[static_cast<std::size_t>(r)], r) << height;
  }
}

// --- elapsed time ---

struct TimingCase {
  std::string name;
  // Hours, minutes, seconds and hundredths, in that order.
  TimeOfDay start;
  TimeOfDay end;
  int32_t hours;
  int32_t minutes;
  std::string seconds_text;  // Fixed(4, 1) as the run log shows it
  float seconds_near;
};

inline void PrintTo(const TimingCase& t, std::ostream* os) { *os << t.name; }

class ElapsedTimeTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ElapsedTimeTest, BorrowsAndCarries) {
  const TimingCase& t = GetParam();
  const ElapsedTime e = elapsed_time(t.start, t.end);
  EXPECT_EQ(e.hours, t.hours);
  EXPECT_EQ(e.minutes, t.minutes);
  EXPECT_NEAR(e.seconds, t.seconds_near, 1e-4);
  // Zero iterations; only the seconds field of the line is checked.
  const std::string line = timing_lines(0, e.hours, e.minutes, e.seconds);
  // The seconds field is the four characters that end four characters before the end of the line.
  EXPECT_EQ(line.substr(line.size() - 8, 4), t.seconds_text) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElapsedTimeTest,
    ::testing::Values(TimingCase{"past_midnight", {23, 59, 50, 0}, {0, 0, 5, 0}, 0, 0, "15.0", 15.0f},
                      TimingCase{"seconds_lose_a_minute", {10, 0, 59, 50}, {10, 1, 0, 20}, 0, 0, "  .7", 0.7f},
                      TimingCase{"hundredths_only", {1, 59, 59, 99}, {2, 0, 0, 0}, 0, 0, "  .0", 0.01f},
                      TimingCase{"hours_and_minutes", {9, 58, 30, 0}, {11, 2, 15, 50}, 1, 3, "45.5", 45.5f},
                      TimingCase{"almost_a_day", {12, 0, 0, 0}, {11, 59, 59, 99}, 23, 59, "60.0", 59.99f},
                      TimingCase{"nothing", {8, 0, 0, 0}, {8, 0, 0, 0}, 0, 0, "  .0", 0.0f}),
    test::ParamName());

// The seconds are single precision, the hundredth a single-precision 0.01.
TEST(ElapsedTime, SecondsAreRoundedOnceToSingle) {
  const ElapsedTime e = elapsed_time({10, 0, 59, 50}, {10, 1, 0, 20});
  const float raw = static_cast<float>(-30 * static_cast<long double>(0.01f) - 59.0L);
  // The expected value takes the hundredths part, -30 * 0.01f - 59, and rounds it to float. It
  // then adds the 60 borrowed from the minute and rounds again. Each sum is done in long double
  // and rounded to float once, and EXPECT_EQ demands that exact float.
  EXPECT_EQ(e.seconds, static_cast<float>(static_cast<long double>(raw) + 60.0L));
}

// --- the render loop on the in-memory runtime ---

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : cd_(dir_.path()) {
    install_runtime(&runtime_);
    // Resolution code 1 is the 640 x 480 picture that every test below assumes.
    set_resolution(s_.params, 1);
    set_color_mode(s_.params, true);
    set_magnification_ceiling(s_.params);
    s_.params.center_x = -0.75;
    s_.params.center_y = 0.1;
    s_.params.magnification = 0.5f;
  }
  ~RenderTest() override {
    // Errors are swallowed because a destructor must not throw; some tests have already closed the
    // files or swapped the descriptor.
    try {
      close_program_files(s_);
    } catch (...) {
    }
  }

  std::string log_text() const { return test::read_text(dir_ / "ZENOPLOT.TXT"); }

  TempDir dir_;
  CurrentDirectory cd_;
  HeadlessRuntime runtime_;
  Session s_;
};

TEST_F(RenderTest, CompletedPictureMatchesTheWindowPixelForPixel) {
  compute_picture(s_);
  ASSERT_TRUE(s_.loop.picture_complete);
  EXPECT_GE(s_.picture.fd, 0);  // still open, waiting for the keep decision
  EXPECT_EQ(s_.run_log.fd, -1);

  const HeadlessRuntime::Window w = runtime_.window(picture_unit);
  EXPECT_EQ(w.title, picture_window_title(s_.params));
  // rfind at position 0 tests the title for this prefix.
  EXPECT_EQ(w.title.rfind("Mandelbrot Set at (", 0), 0u);
  ASSERT_EQ(w.palette.size(), 16u);
  // The screen gets red in the low byte, the file blue.
  for (int i = 0; i < 16; ++i) {
    const uint32_t v = s_.palette.entries[static_cast<std::size_t>(i)];
    // The file's low byte moves to bits 16 to 23, bits 16 to 23 move to the low byte, and green
    // stays in place.
    EXPECT_EQ(w.palette[static_cast<std::size_t>(i)], ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  }

  // Closing keeps a complete picture, so it can be read back.
  close_program_files(s_);
  const Bmp bmp = Bmp::load(dir_ / "ZENOPIC0.BMP");
  ASSERT_EQ(bmp.width, 640);
  ASSERT_EQ(bmp.height, 480);
  ASSERT_EQ(bmp.bits, 4);
  int interior = 0;
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 640; ++c) {
      // Every pixel: the file and the window must agree index for index.
      ASSERT_EQ(bmp.index(c, r), runtime_.pixel(picture_unit, c, r)) << c << "," << r;
      interior += bmp.index(c, r) == 0;
    }
  EXPECT_GT(interior, 1000);  // the set is in the picture

  const auto lines = test::crlf_lines(log_text());
  // Five CRLF lines: the header line, two lines not checked here, the timing line and a blank one.
  // Characters 19 to 29 of the timing line hold the iteration total as integer_layout writes it in
  // 11 places.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], " Output file is ZENOPIC0.BMP.  Screen mode is V1, algorithm E ");
  EXPECT_TRUE(test::is_timing_line(lines[3])) << lines[3];
  EXPECT_EQ(lines[3].substr(19, 11), integer_layout(s_.iteration_total, 11));
  EXPECT_EQ(lines[4], "");
}

TEST_F(RenderTest, PreparationDrawsTheDiagonalsResetsAndSetsTheZoomBox) {
  // Leftover requests. compute_picture must clear them before its first row, or the picture would
  // stop at once.
  s_.interaction.stop_requested = true;
  s_.interaction.new_case_requested = true;
  s_.interaction.right_button_down = true;
  s_.interaction.rotate_colors = false;
  s_.interaction.mouse_x = 3;
  compute_picture(s_);
  EXPECT_TRUE(s_.loop.picture_complete);  // the old requests were cleared first
  EXPECT_FALSE(s_.interaction.right_button_down);
  EXPECT_FALSE(s_.interaction.rotate_colors);  // not the render loop's
  // The mouse is placed at the centre of the 640 x 480 picture.
  EXPECT_EQ(s_.interaction.mouse_x, 320);
  EXPECT_EQ(s_.interaction.mouse_y, 240);
  EXPECT_EQ(s_.view.zoom_box_width, 64);
  EXPECT_EQ(s_.view.min_zoom_box_width, 2);
  EXPECT_EQ(s_.view.aspect_ratio, 640.0f / 480.0f);

  const auto calls = runtime_.calls();
  const std::vector<std::string> diagonals{"move_to 0 0", "line_to 639 479", "move_to 0 479", "line_to 639 0"};
  // The two diagonals appear as four consecutive calls, each line running from a corner to the
  // opposite one.
  auto at = std::search(calls.begin(), calls.end(), diagonals.begin(), diagonals.end());
  EXPECT_NE(at, calls.end());
}

// A decided row holds, column by column, the decision for the pixel's own point.
struct RuleCase {
  std::string name;
  int32_t angle;
  bool border;
};

inline void PrintTo(const RuleCase& t, std::ostream* os) { *os << t.name; }

class RowStepsTest : public RenderTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RowStepsTest, DecideRowEqualsDecidePixel) {
  // The 236-colour mode gives a wider range of indices than the fixture's sixteen.
  set_color_mode(s_.params, false);
  s_.params.angle = GetParam().angle;
  s_.params.border_enabled = GetParam().border;
  s_.params.border_width = 0.5f;
  s_.params.center_x = -0.7454;
  s_.params.center_y = 0.1130;
  s_.params.magnification = 40.0f;
  derive_view(s_.params, s_.view);
  const PictureJob job = make_picture_job(s_);

  // The top row, the bottom row, the middle row, one other row, and the row the real axis falls
  // on.
  for (int r : {0, 100, 240, static_cast<int>(job.axis_row), 479}) {
    RowDecisions d;
    decide_row(job, r, d);
    const double y = row_imaginary(job, r);
    AngleTable angles;  // a table of its own
    prepare_angle_table(angles, s_.params.angle);
    const PixelRule rule{s_.view.iteration_limit, s_.view.border_iterations, s_.view.border_distance,
                         s_.params.angle, s_.params.last_color_index};
    // The iteration counts must add up to the same total, not just the colour indices match.
    int64_t reference_total = 0, split_total = 0;
    for (int c = 0; c < 640; ++c) {
      const PixelDecision reference = decide_pixel(column_real(job, c), y, rule, angles);
      reference_total += reference.iterations;
      split_total += d.iterations[static_cast<std::size_t>(c)];
      ASSERT_EQ(d.index[static_cast<std::size_t>(c)], reference.index) << c << "," << r;
    }
    EXPECT_EQ(split_total, reference_total) << r;
  }
}

// Angle 0 is escape, -1 integer, and 45 and 360 azimuthal; border cases run with border width 0.5.
INSTANTIATE_TEST_SUITE_P(Rules, RowStepsTest,
                         ::testing::Values(RuleCase{"escape", 0, false}, RuleCase{"integer", -1, false},
                                           RuleCase{"azimuthal", 45, false}, RuleCase{"escape_border", 0, true},
                                           RuleCase{"azimuthal_border", 360, true}),
                         test::ParamName());

TEST_F(RenderTest, PixelCoordinates) {
  s_.params.center_y = -0.1;  // below the axis: no snap, but the axis row is in the picture
  derive_view(s_.params, s_.view);
  ASSERT_EQ(s_.params.center_y, -0.1);
  const PictureJob job = make_picture_job(s_);
  // The axis row is the middle row, 240, moved by the view's axis_offset.
  ASSERT_EQ(job.axis_row, 240 + s_.view.axis_offset);
  ASSERT_GT(job.axis_row, 0);
  const int axis = static_cast<int>(job.axis_row);
  // The general formula in long double, rounded once: (240 - axis) rows times row_spacing, minus
  // 0.1.
  const double plain = static_cast<double>((240 - axis) * static_cast<long double>(s_.view.row_spacing) - 0.1L);
  EXPECT_NE(plain, 0.0);  // the formula alone would miss the axis
  // At the axis row, row_imaginary returns exactly 0.0, and positive zero with signbit clear,
  // where the formula would give a small nonzero value.
  EXPECT_EQ(row_imaginary(job, axis), 0.0);
  EXPECT_FALSE(std::signbit(row_imaginary(job, axis)));
  // The middle row and the middle column give the centre exactly.
  EXPECT_EQ(row_imaginary(job, 240), -0.1);
  EXPECT_EQ(column_real(job, 320), -0.75);
  // Column 0 is -320 * pixel_spacing + centre, computed in long double and rounded once to double.
  EXPECT_EQ(column_real(job, 0),
            static_cast<double>(-320 * static_cast<long double>(s_.view.pixel_spacing) + -0.75L));
}

// A request seen after a row ends the picture there; its file is deleted at
// the end, the run log stays open without a timing line.
struct StopCase {
  std::string name;
  // Pointer to the interaction flag that the row callback sets.
  std::atomic<bool> InteractionState::*flag;
  bool stops;
};

inline void PrintTo(const StopCase& t, std::ostream* os) { *os << t.name; }

class StopTest : public RenderTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AfterTheFirstRow) {
  std::vector<int> rows_seen;
  // Called after each row with the rows done so far and the total. Setting the flag after row 1
  // means the loop sees it before row 2.
  s_.on_row_done = [&](int done, int total) {
    EXPECT_EQ(total, 480);
    rows_seen.push_back(done);
    if (done == 1) (s_.interaction.*GetParam().flag).store(true);
  };
  compute_picture(s_);
  EXPECT_EQ(s_.loop.picture_complete, !GetParam().stops);
  // A stop reports only the first row; otherwise all 480 rows are reported.
  EXPECT_EQ(rows_seen.size(), GetParam().stops ? 1u : 480u);
  const auto lines = test::crlf_lines(log_text());
  // Three lines with no timing line and blank line after a stop, five for a complete picture.
  EXPECT_EQ(lines.size(), GetParam().stops ? 3u : 5u);
  // A stopped picture leaves the run log open; a complete one closes it.
  EXPECT_EQ(s_.run_log.fd >= 0, GetParam().stops);

  const std::string path = s_.picture.path;
  if (GetParam().stops) {
    // Only the middle row has been written: the top row's record is still zero.
    const auto bytes = test::read_bytes(path);
    // 320 * 241 bytes: the header record plus the records up to the middle row. Row 240 sits at
    // record 1 + 479 - 240 = 240, counting from zero, and the file is not extended past it.
    EXPECT_EQ(bytes.size(), 320u * (1 + 480 - 240)) << "records beyond the middle row are not written";
  }
  close_program_files(s_);
  // close_program_files deletes a stopped picture and keeps a complete one.
  EXPECT_EQ(std::filesystem::exists(path), !GetParam().stops);
  EXPECT_EQ(s_.run_log.fd, -1);
}

INSTANTIATE_TEST_SUITE_P(Flags, StopTest,
                         ::testing::Values(StopCase{"stop", &InteractionState::stop_requested, true},
                                           StopCase{"new_case", &InteractionState::new_case_requested, true},
                                           StopCase{"left_button", &InteractionState::left_button_down, true},
                                           StopCase{"right_button_has_no_effect", &InteractionState::right_button_down,
                                                    false}),
                         test::ParamName());

TEST_F(RenderTest, LeftButtonThroughTheRegisteredMouseRoutine) {
  // Plays the program's mouse routine: it records the position and turns a left press into a stop
  // request.
  s_.on_mouse = [this](int, int event, int, int x, int y) {
    s_.interaction.mouse_x = x;
    s_.interaction.mouse_y = y;
    if (event == mouse_left_down) s_.interaction.left_button_down = true;
  };
  int rows = 0;
  s_.on_row_done = [&](int done, int) {
    rows = done;
    // fire_mouse sends the event through the runtime to the routine that compute_picture
    // registered.
    if (done == 3) runtime_.fire_mouse(picture_unit, mouse_left_down, 10, 20);
  };
  compute_picture(s_);
  // Only the left press and release are registered, and only because on_mouse is set, as the next
  // test shows.
  EXPECT_TRUE(runtime_.mouse_registered(picture_unit, mouse_left_down));
  EXPECT_TRUE(runtime_.mouse_registered(picture_unit, mouse_left_up));
  EXPECT_FALSE(runtime_.mouse_registered(picture_unit, mouse_right_down));
  EXPECT_FALSE(s_.loop.picture_complete);
  // A press during row 3's callback ends the picture before row 4.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(s_.interaction.mouse_x, 10);
}

TEST_F(RenderTest, NoMouseRoutineRegistersNothing) {
  compute_picture(s_);
  EXPECT_FALSE(runtime_.mouse_registered(picture_unit, mouse_left_down));
  EXPECT_FALSE(runtime_.mouse_registered(picture_unit, mouse_left_up));
}

// A row that cannot be written ends the picture with FileError; closing the
// program's files then deletes the incomplete picture.
TEST_F(RenderTest, RowWriteFailure) {
  int writable = -1;
  s_.on_row_done = [&](int done, int) {
    if (done == 2) {
      writable = s_.picture.fd;
      // After row 2, writes to the descriptor fail, so row 3's write throws out of
      // compute_picture.
      s_.picture.fd = ::open("/dev/null", O_RDONLY);
    }
  };
  EXPECT_THROW(compute_picture(s_), FileError);
  EXPECT_FALSE(s_.loop.picture_complete);
  ::close(s_.picture.fd);
  // With the real descriptor back, close_program_files closes and deletes the incomplete picture.
  s_.picture.fd = writable;
  const std::string path = s_.picture.path;
  close_program_files(s_);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The second picture in the same directory takes the next name and appends.
TEST_F(RenderTest, SecondPictureTakesTheNextName) {
  compute_picture(s_);
  // Closing between the pictures keeps ZENOPIC0.BMP, so the second run finds that name taken.
  close_program_files(s_);
  compute_picture(s_);
  EXPECT_EQ(s_.picture.picture_name, "ZENOPIC1.BMP");
  close_program_files(s_);
  // The run log is appended to, not replaced: five lines for each picture.
  EXPECT_EQ(test::crlf_lines(log_text()).size(), 10u);
  // The same case twice gives byte-identical files.
  EXPECT_EQ(test::read_bytes(dir_ / "ZENOPIC0.BMP"), test::read_bytes(dir_ / "ZENOPIC1.BMP"));
}

// --- what the window is told ---

TEST_F(RenderTest, ReportsEveryRowAndTheCompletedPictureAsTheRunLogHasIt) {
  compute_picture(s_);
  ASSERT_TRUE(s_.loop.picture_complete);
  // The picture extent the window is told matches the 640 x 480 picture.
  EXPECT_EQ(runtime_.picture_extent(picture_unit).x, 640);
  EXPECT_EQ(runtime_.picture_extent(picture_unit).y, 480);

  const std::vector<StatusReport> reports = runtime_.reports();
  ASSERT_EQ(reports.size(), 1u + 480u + 1u);  // the start, every row, the end
  EXPECT_EQ(reports.front().phase, StatusPhase::computing);
  EXPECT_EQ(reports.front().picture.rows_done, 0);
  int64_t iterations = 0;
  for (int row = 1; row <= 480; ++row) {
    const PictureProgress& p = reports[static_cast<std::size_t>(row)].picture;
    EXPECT_EQ(reports[static_cast<std::size_t>(row)].phase, StatusPhase::computing);
    EXPECT_EQ(p.rows_done, row);
    EXPECT_EQ(p.rows_total, 480);
    // Running totals: the iterations never decrease, and every report carries the same start time.
    EXPECT_GE(p.iterations, iterations);
    EXPECT_GE(p.updated, p.started);
    EXPECT_EQ(p.started, reports.front().picture.started);
    iterations = p.iterations;
  }
  const StatusReport& done = reports.back();
  EXPECT_EQ(done.phase, StatusPhase::complete);
  EXPECT_EQ(done.picture.iterations, s_.iteration_total);
  EXPECT_EQ(done.picture.iterations, iterations);
  // The time the run log records.
  const auto lines = test::crlf_lines(log_text());
  ASSERT_EQ(lines.size(), 5u);
  // timing_lines gives the timing line and a blank line, each ending in CRLF. Fed the reported
  // hours, minutes and seconds, it must rebuild the log's text exactly.
  EXPECT_EQ(lines[3] + "\r\n\r\n", timing_lines(s_.iteration_total, done.picture.hours, done.picture.minutes,
                                                 done.picture.seconds));
}

TEST_F(RenderTest, AStoppedPictureIsReportedUpToItsLastRowOnly) {
  s_.on_row_done = [&](int done, int) {
    if (done == 2) s_.interaction.stop_requested = true;
  };
  compute_picture(s_);
  const std::vector<StatusReport> reports = runtime_.reports();
  // The start report and two row reports. No complete report follows a stop, so the last one still
  // says computing.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back().phase, StatusPhase::computing);
  EXPECT_EQ(reports.back().picture.rows_done, 2);
}

}  // namespace
}  // namespace zeno
