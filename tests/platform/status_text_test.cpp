// The status bar's texts, state by state, and the pieces they are made of.
#include "platform/status.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "support/param_name.hpp"

namespace zeno {
namespace {

using std::chrono::milliseconds;

// A moment to measure from.
const StatusClock::time_point t0 = StatusClock::time_point() + std::chrono::hours(1000);

// Builds a report of rows done after busy_ms of work; status_text takes the elapsed time from its
// own now, but bases the estimate and rate on updated. Example: "computing_slow_row" gives 3725 s
// elapsed (1:02:05), 3700 s * 1023 rows = 3,785,100 s left (1051:25:00), and 2.5e9 / 3700 s =
// 675,676 (676 k).
StatusReport computing(int32_t done, int32_t total, int64_t iterations, int busy_ms) {
  StatusReport r;
  r.phase = StatusPhase::computing;
  r.picture.rows_done = done;
  r.picture.rows_total = total;
  r.picture.iterations = iterations;
  r.picture.started = t0;
  r.picture.updated = t0 + milliseconds(busy_ms);
  return r;
}

// Gives the finished time as hours, minutes and seconds; minutes and seconds are shown with two
// digits once a larger unit appears ("2 min 03.5 s").
StatusReport complete(int64_t iterations, int32_t hours, int32_t minutes, float seconds) {
  StatusReport r;
  r.phase = StatusPhase::complete;
  r.picture.iterations = iterations;
  r.picture.hours = hours;
  r.picture.minutes = minutes;
  r.picture.seconds = seconds;
  return r;
}

// The cases show that the centre's decimals grow as the spacing shrinks: 4 at 8.68e-3, 5 at
// 3.47e-4, 17 at 2.22e-16.
StatusReport zoom_box(double factor, float magnification, double spacing) {
  StatusReport r;
  r.phase = StatusPhase::zoom_box;
  r.box.factor = factor;
  // At 17 digits the double nearest this constant prints as -0.74542989940000004.
  r.box.next_center_x = -0.74542989940000001;
  r.box.next_center_y = 0.11458333636880;
  r.box.next_magnification = magnification;
  r.box.next_pixel_spacing = spacing;
  return r;
}

// The same report for a deep picture, or a zoom box whose next view is one.
StatusReport deep(StatusReport r, const char* depth) {
  // The depth text is placed after the rows or the iteration count as "deep, magnification ...".
  r.picture.depth = depth;
  return r;
}

StatusReport next_deep(StatusReport r, const char* depth) {
  // With next_depth set, the text drops the centre and shows this depth as the next magnification,
  // even though the float magnification is at its maximum.
  r.box.next_depth = depth;
  return r;
}

struct TextCase {
  const char* name;
  StatusReport report;
  int now_ms;  // after the picture began
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class StatusTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusTexts, SayWhatTheProgramDoes) {
  const TextCase& c = GetParam();
  // now is passed separately from the report, so the elapsed clock can advance while the estimate
  // stays where updated left it.
  EXPECT_EQ(status_text(c.report, t0 + milliseconds(c.now_ms)), c.text);
}

// An idle report yields empty text. Once rows_done equals rows_total the estimate is dropped; with
// no row done, the rate is dropped too. 1023 of 1024 shows 99 %, so the percentage is truncated.
INSTANTIATE_TEST_SUITE_P(
    States, StatusTexts,
    ::testing::Values(
        TextCase{"idle", StatusReport{}, 0, ""},
        TextCase{"computing_no_row_yet", computing(0, 600, 0, 0), 400,
                 "Computing: 0 of 600 rows (0 %) \u00b7 0:00 elapsed"},
        // 4 s for half the rows: as long again for the other half.
        TextCase{"computing_half", computing(300, 600, 600'000'000, 4000), 4200,
                 "Computing: 300 of 600 rows (50 %) \u00b7 0:04 elapsed \u00b7 about 0:04 left \u00b7 "
                 "150 M iterations/s"},
        // A long row in progress: the clock goes on, the estimate stays.
        TextCase{"computing_slow_row", computing(1, 1024, 2'500'000'000, 3'700'000), 3'725'000,
                 "Computing: 1 of 1024 rows (0 %) \u00b7 1:02:05 elapsed \u00b7 about 1051:25:00 left \u00b7 "
                 "676 k iterations/s"},
        TextCase{"computing_fast", computing(1023, 1024, 19'781'928, 96), 97,
                 "Computing: 1023 of 1024 rows (99 %) \u00b7 0:00 elapsed \u00b7 about 0:00 left \u00b7 "
                 "206 M iterations/s"},
        TextCase{"computing_last_row", computing(600, 600, 3'200'000'000, 1000), 1000,
                 "Computing: 600 of 600 rows (100 %) \u00b7 0:01 elapsed \u00b7 3.2 G iterations/s"},
        TextCase{"complete_seconds", complete(6'701'231, 0, 0, 0.27f), 0,
                 "Done: 6,701,231 iterations in 0.27 s \u00b7 click the picture or choose State \u25b8 "
                 "Stop/Zoom Picture for the zoom box"},
        TextCase{"complete_minutes", complete(12'373'882'641, 0, 2, 3.5f), 0,
                 "Done: 12,373,882,641 iterations in 2 min 03.5 s \u00b7 click the picture or choose State "
                 "\u25b8 Stop/Zoom Picture for the zoom box"},
        TextCase{"complete_hours", complete(999, 1, 2, 30.25f), 0,
                 "Done: 999 iterations in 1 h 02 min 30.2 s \u00b7 click the picture or choose State \u25b8 "
                 "Stop/Zoom Picture for the zoom box"},
        TextCase{"zoom_in", zoom_box(10.0, 9.0f, 3.4722e-4), 0,
                 "Zoom box at (-0.74543, 0.11458) \u00b7 next magnification 9 (\u00d710.00) \u00b7 State "
                 "\u25b8 New Case or Exit to compute it"},
        TextCase{"zoom_in_deep", zoom_box(10.0, 1.4073749e13f, 2.22e-16), 0,
                 "Zoom box at (-0.74542989940000004, 0.11458333636880000) \u00b7 next magnification "
                 "1.407375e+13 (\u00d710.00) \u00b7 State \u25b8 New Case or Exit to compute it"},
        TextCase{"zoom_out", zoom_box(0.4, 0.36f, 8.68e-3), 0,
                 "Zoom box at (-0.7454, 0.1146) \u00b7 next magnification 0.36 (zoom out \u00d72.50) \u00b7 "
                 "State \u25b8 New Case or Exit to compute it"},
        // Deep pictures tell their depth; beyond the ceiling the zoom box
        // tells the next one instead of a centre no status bar could hold.
        TextCase{"computing_deep", deep(computing(300, 600, 600'000'000, 4000), "9.895605 \u00d7 10^51"), 4200,
                 "Computing: 300 of 600 rows (50 %) \u00b7 deep, magnification 9.895605 \u00d7 10^51 \u00b7 "
                 "0:04 elapsed \u00b7 about 0:04 left \u00b7 150 M iterations/s"},
        TextCase{"computing_deep_reference", deep(computing(0, 480, 0, 0), "1 \u00d7 10^4900"), 2500,
                 "Computing: 0 of 480 rows (0 %) \u00b7 deep, magnification 1 \u00d7 10^4900 \u00b7 "
                 "0:03 elapsed"},
        TextCase{"complete_deep", deep(complete(6'701'231, 0, 0, 0.27f), "1 \u00d7 10^4900"), 0,
                 "Done: 6,701,231 iterations in 0.27 s \u00b7 deep, magnification 1 \u00d7 10^4900 \u00b7 "
                 "click the picture or choose State \u25b8 Stop/Zoom Picture for the zoom box"},
        TextCase{"zoom_in_beyond_the_ceiling",
                 next_deep(zoom_box(400.0, std::numeric_limits<float>::max(), 0.0), "3.958242 \u00d7 10^54"), 0,
                 "Deep zoom box \u00b7 next magnification 3.958242 \u00d7 10^54 (\u00d7400.00) \u00b7 State "
                 "\u25b8 New Case or Exit to compute it"},
        TextCase{"zoom_out_deep", next_deep(zoom_box(0.4, 4e20f, 0.0), "4 \u00d7 10^40"), 0,
                 "Deep zoom box \u00b7 next magnification 4 \u00d7 10^40 (zoom out \u00d72.50) \u00b7 "
                 "State \u25b8 New Case or Exit to compute it"}),
    test::ParamName());

// Commas go in every three digits from the right, including for the int64 minimum, whose magnitude
// has no positive int64.
TEST(StatusPieces, GroupedDigits) {
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(1000), "1,000");
  EXPECT_EQ(grouped(1234567), "1,234,567");
  EXPECT_EQ(grouped(-1234567), "-1,234,567");
  EXPECT_EQ(grouped(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
}

// The cases round to whole seconds (7.5 to 0:08, 2.5 s elsewhere to 0:03), show negatives as 0:00,
// and add hours only from 3600 s. Rates take k, M or G, with one decimal only at G.
TEST(StatusPieces, ClockTimeAndRates) {
  EXPECT_EQ(clock_time(0.4), "0:00");
  EXPECT_EQ(clock_time(7.5), "0:08");
  EXPECT_EQ(clock_time(727), "12:07");
  EXPECT_EQ(clock_time(3727), "1:02:07");
  EXPECT_EQ(clock_time(-3), "0:00");
  EXPECT_EQ(per_second(850'000), "850 k");
  EXPECT_EQ(per_second(152'400'000), "152 M");
  EXPECT_EQ(per_second(3'240'000'000.0), "3.2 G");
  EXPECT_EQ(per_second(12), "12");
}

}  // namespace
}  // namespace zeno
