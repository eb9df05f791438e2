// Deep zoom in the driver: the layouts of decimal texts, the case rule that
// sends a picture to the deep engine, texts and fields, the bounds of the
// texts, the zoom box's next view in MPFR, the run log of a deep picture and
// deep pictures through the render loop and its workers.

#include "driver/deep_zoom.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "deep/deep_support.hpp"
#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "driver/format.hpp"
#include "driver/render.hpp"
#include "driver/run_log.hpp"
#include "driver/view.hpp"
#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"
#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::CurrentDirectory;
using test::TempDir;

// --- layouts of decimal texts ---

struct TextLayoutCase {
  // Decimal magnification text and its two expected layouts, each built from the text's digits,
  // never from a binary value.
  std::string text;
  std::string run_log;  // General(14, 5)
  std::string title;    // General(11, 3)
};

void PrintTo(const TextLayoutCase& c, std::ostream* os) { *os << "magnification " << c.text; }

class TextLayout : public ::testing::TestWithParam<TextLayoutCase> {};

// The text is read once into digits and laid out in both styles. For example, "9.99999e99" rounds
// to five digits as 10.0000 and carries, giving ".10000E+101".
TEST_P(TextLayout, ShowsEveryExponentDigit) {
  const TextLayoutCase& c = GetParam();
  const DecimalDigits d = decimal_digits(c.text);
  EXPECT_EQ(general_layout(d, 14, 5, GeneralStyle::run_log), c.run_log);
  EXPECT_EQ(general_layout(d, 11, 3, GeneralStyle::title), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TextLayout,
    ::testing::Values(TextLayoutCase{"1e20", "    .10000E+21", "  1.000E+20"},
                      TextLayoutCase{"1e99", "   .10000E+100", "  1.000E+99"},
                      // Rounding carries into a new exponent digit in both layouts.
                      TextLayoutCase{"9.99999e99", "   .10000E+101", " 1.000E+100"},
                      TextLayoutCase{"3.16227766016837933199889e4899", "  .31623E+4900", "3.162E+4899"},
                      TextLayoutCase{"1e4900", "  .10000E+4901", "1.000E+4900"},
                      // Within range the fixed form, as for a binary value.
                      TextLayoutCase{"0.000000000000000000000000000000009e35", "    900.00    ", "   900.    "}),
    test::ParamName());

// The status bar's depth: seven digits from the text itself, rounded half up,
// trailing zeros dropped, the exponent whole.
TEST(DepthText, SevenDigitsTimesAPowerOfTen) {
  // Seven significant digits are rounded half up: "12345675" becomes 1.234568, and "9.9999996e99"
  // rounds to 10.00000, which carries into 1 × 10^100.
  const std::pair<const char*, const char*> cases[] = {
      {"1e30", "1 \u00d7 10^30"},
      {"9.8956046499840000E+51", "9.895605 \u00d7 10^51"},
      {"1234567499999", "1.234567 \u00d7 10^12"},
      {"12345675", "1.234568 \u00d7 10^7"},
      {"9.9999996e99", "1 \u00d7 10^100"},  // the carry reaches a new power
      {"3.16227766016837933199889e4899", "3.162278 \u00d7 10^4899"},
      {"1e4900", "1 \u00d7 10^4900"},
      {"0.125", "1.25 \u00d7 10^-1"},
      {"00014073748835532.8000", "1.407375 \u00d7 10^13"},
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(depth_text(text), depth) << text;
}

// Texts within the range of a binary value give what the binary value gives.
TEST(TextLayout, AgreesWithTheBinaryLayouts) {
  // Every text here fits a long double. Some sit on a rounding or width edge, such as 99999.4
  // against 99999.6, or 999.4 against 1000.
  for (const char* text : {"0.9", "123456.7", "99999.4", "99999.6", "1000", "999.4", "14073748835532.8", "0.125",
                           "7.25e37", "-0.75", "1.00000000000000005", "2.5000000000000000000000000000001"}) {
    const DecimalDigits d = decimal_digits(text);
    const long double v = std::strtold(text, nullptr);
    EXPECT_EQ(general_layout(d, 14, 5, GeneralStyle::run_log), general_layout(v, 14, 5, GeneralStyle::run_log))
        << text;
    EXPECT_EQ(general_layout(d, 11, 3, GeneralStyle::title), general_layout(v, 11, 3, GeneralStyle::title)) << text;
  }
}

// Value = 0.digits × 10^exponent: "-0.0012300" gives digits 12300 and exponent -2, and "1e4900"
// gives 1 and 4901.
struct DigitsCase {
  std::string text;
  bool negative;
  std::string digits;  // significant digits, trailing zeros as the text has them
  int exponent;
};

void PrintTo(const DigitsCase& c, std::ostream* os) { *os << "text " << c.text; }

class DecimalDigitsOfText : public ::testing::TestWithParam<DigitsCase> {};

// The exponent is checked only when there are digits; a zero text such as "-0.000e5" gives no
// digits but still keeps its sign.
TEST_P(DecimalDigitsOfText, AreTheFirst17CorrectlyRounded) {
  const DigitsCase& c = GetParam();
  const DecimalDigits d = decimal_digits(c.text);
  EXPECT_EQ(d.negative, c.negative);
  EXPECT_EQ(d.digits, c.digits);
  if (!c.digits.empty()) EXPECT_EQ(d.exponent, c.exponent);
}

// The 17-digit cases round half to even. 1.00000000000000005 keeps the even 0, 1.00000000000000015
// goes up to 2, and any nonzero digit past the 5 rounds up. Nineteen nines carry into 0.1 × 10^12.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalDigitsOfText,
    ::testing::Values(DigitsCase{"-0.0012300", true, "12300", -2}, DigitsCase{"+123456.7", false, "1234567", 6},
                      DigitsCase{"1e4900", false, "1", 4901}, DigitsCase{"-0.000e5", true, "", 0},
                      // 18 digits, exactly half: to the even 17th digit.
                      DigitsCase{"1.00000000000000005", false, "10000000000000000", 1},
                      DigitsCase{"1.00000000000000015", false, "10000000000000002", 1},
                      DigitsCase{"1.000000000000000050001", false, "10000000000000001", 1},
                      DigitsCase{"9.999999999999999999e10", false, "10000000000000000", 12}),
    test::ParamName());

// Right-aligned to the width; a longer number takes as many columns as it needs.
TEST(IntegerLayoutWidened, WidensInsteadOfAsterisks) {
  EXPECT_EQ(integer_layout_widened(271, 6), "   271");
  EXPECT_EQ(integer_layout_widened(12345678, 6), "12345678");
  EXPECT_EQ(integer_layout_widened(123456789012, 11), "123456789012");
}

// --- the case rule ---

// The exact decimal value of the ceiling at 800 pixels (a whole number).
std::string ceiling_800_text() {
  // The float ceiling printed with no fraction; %.0f on the exact double value gives its whole
  // decimal value.
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(max_magnification_for_width(800)));
  return text;
}

// The size is set before the ceiling, which is derived from the width. The texts are then rounded
// into the binary fields, as the dialog would.
CaseParameters deep_case(const std::string& x, const std::string& y, const std::string& m, int32_t width = 800,
                         int32_t height = 600) {
  CaseParameters p;
  set_picture_size(p, width, height);
  set_magnification_ceiling(p);
  p.deep.enabled = true;
  p.deep.center_x = x;
  p.deep.center_y = y;
  p.deep.magnification = m;
  round_texts_into_fields(p);
  return p;
}

// The ceiling itself stays standard, while the ceiling plus 10^-29 goes deep: the decision is
// taken on the exact text, where a float would lose the fraction. A disabled deep setting never
// goes deep.
TEST(RunsDeepEngine, OnlyAboveTheCeilingDecidedExactly) {
  const std::string ceiling = ceiling_800_text();
  EXPECT_FALSE(runs_deep_engine(deep_case("0", "1", ceiling)));
  EXPECT_TRUE(runs_deep_engine(deep_case("0", "1", ceiling + ".00000000000000000000000000001")));
  EXPECT_FALSE(runs_deep_engine(deep_case("0", "1", "0.9")));
  EXPECT_TRUE(runs_deep_engine(deep_case("0", "1", "1e50")));
  CaseParameters off = deep_case("0", "1", "1e50");
  off.deep.enabled = false;
  EXPECT_FALSE(runs_deep_engine(off));
}

// --- texts and fields ---

TEST(DeepTexts, FieldsGoThroughTheirTextsUnchanged) {
  // Round trip: the fields are written to texts, q's fields are zeroed so they can only come back
  // from the texts, and each must return bit for bit.
  for (const double x : {-0.7454298994, 0.75, -2.0, 1e-300, -0.1011 + 1e-17, 0.1145833363688273})
    for (const float m : {0.9f, 0.125f, max_magnification_for_width(640), 123456.7f}) {
      CaseParameters p;
      p.center_x = x;
      p.center_y = -x / 2;
      p.magnification = m;
      take_texts_from_fields(p);
      CaseParameters q = p;
      q.center_x = q.center_y = 0.0;
      q.magnification = 0.0f;
      round_texts_into_fields(q);
      EXPECT_EQ(q.center_x, p.center_x) << p.deep.center_x;
      EXPECT_EQ(q.center_y, p.center_y) << p.deep.center_y;
      EXPECT_EQ(q.magnification, p.magnification) << p.deep.magnification;
    }
}

// Each centre equals strtod of the whole text, so it is rounded once. 1e50 is beyond float and
// becomes FLT_MAX, while 3.2e12 becomes its nearest float.
TEST(DeepTexts, LongTextsRoundOnceAndHugeMagnificationsToTheLargestFloat) {
  const std::string x = "-0.74542989940000000000000000000000000000000000000000000000000000000000001234567";
  const std::string y = "0.1130077947400000000000000000000000000000000000000000000000000000000000000000000000009";
  CaseParameters p = deep_case(x, y, "1e50");
  EXPECT_EQ(p.center_x, std::strtod(x.c_str(), nullptr));
  EXPECT_EQ(p.center_y, std::strtod(y.c_str(), nullptr));
  EXPECT_EQ(p.magnification, FLT_MAX);
  EXPECT_EQ(deep_case("0", "0", "3.2e12").magnification, 3.2e12f);
}

// Switching on copies the binary fields and the state's limit into the deep texts. While it stays
// on, later changes to the fields leave the texts alone. Switching off clears only the enabled
// flag.
TEST(DeepTexts, SwitchingOnTakesTheFields) {
  CaseParameters p;
  InteractionState state;
  state.deep_zoom = true;
  state.deep_iteration_limit = 5000;
  follow_deep_zoom_setting(p, state);
  EXPECT_TRUE(p.deep.enabled);
  EXPECT_EQ(p.deep.center_x, "-0.7454298994");
  EXPECT_EQ(p.deep.center_y, "0.11300779474");
  EXPECT_EQ(p.deep.magnification, "0.9");
  EXPECT_EQ(p.deep.iteration_limit, 5000);

  // While it stays on, the texts stay whatever the fields do.
  p.deep.center_x = "-0.745429899400000000000000000000000001";
  p.center_x = 0.5;
  follow_deep_zoom_setting(p, state);
  EXPECT_EQ(p.deep.center_x, "-0.745429899400000000000000000000000001");

  state.deep_zoom = false;
  follow_deep_zoom_setting(p, state);
  EXPECT_FALSE(p.deep.enabled);
}

struct ClampCase {
  DeepText which;
  std::string text;
  std::string after;
};

// The names follow DeepText's order center_x, center_y, magnification, indexed by the enum's
// value.
void PrintTo(const ClampCase& c, std::ostream* os) {
  const char* names[] = {"center_x", "center_y", "magnification"};
  *os << names[static_cast<int>(c.which)] << " " << c.text;
}

class DeepTextBounds : public ::testing::TestWithParam<ClampCase> {};

// clamp_deep_text must report a change exactly when the text changes. The bounds are compared
// exactly: 0.75 plus 10^-32 is clamped to 0.75, and a text in range such as "1.5e0" is kept as
// written.
TEST_P(DeepTextBounds, AreDecidedExactly) {
  const ClampCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(clamp_deep_text(c.which, text), c.after != c.text);
  EXPECT_EQ(text, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeepTextBounds,
    ::testing::Values(ClampCase{DeepText::center_x, "0.75", "0.75"},
                      ClampCase{DeepText::center_x, "0.75000000000000000000000000000001", "0.75"},
                      ClampCase{DeepText::center_x, "-2.00000000000000000000000000000001", "-2"},
                      ClampCase{DeepText::center_y, "1.5e0", "1.5e0"},
                      ClampCase{DeepText::center_y, "-150000000000000000000000000000.1e-29", "-1.5"},
                      ClampCase{DeepText::magnification, "0.12499999999999999999999999", "0.125"},
                      ClampCase{DeepText::magnification, "1e4900", "1e4900"},
                      ClampCase{DeepText::magnification, "1.000000000000000000000000001e4900", "1e4900"},
                      ClampCase{DeepText::magnification, "1e999999", "1e4900"}),
    test::ParamName());

// --- the zoom box's next view ---

// The point of pixel (column, row) of a deep case, in MPFR.
struct Point2 {
  // 4096 bits, far beyond any view here, so the expected points carry no visible rounding.
  Point2() : x(4096), y(4096) {}
  MpfrValue x, y;
};

// |a - text| / s, with the spacing s of the text's view.
double pixels_apart(mpfr_srcptr a, const std::string& text, long double spacing) {
  // How far the text's value is from a, in pixels of spacing s; the spacing goes through double,
  // enough for a bound of 1e-11 pixel.
  MpfrValue b(4096);
  set_decimal(b, text);
  mpfr_sub(b, b, a, MPFR_RNDN);
  mpfr_div_d(b, b, static_cast<double>(spacing), MPFR_RNDN);
  return std::fabs(mpfr_get_d(b, MPFR_RNDN));
}

// A box 16 pixels wide on a 640-pixel picture at 10^30 gives 10^30 × 640 / 16 = 4 × 10^31. The
// centre, a corner and an edge pixel must each become the next centre to within 1e-11 of the next
// spacing, checked against pixel_point's exact point.
TEST(NextViewInMpfr, FromADeepPictureIsCentredOnTheBoxCentresPoint) {
  const DeepCase c = deep_test::near_i(30, 640, 480);
  CaseParameters p = deep_case(c.center_x, c.center_y, c.magnification, 640, 480);
  DeepPicture picture;
  ViewSetup view;
  derive_deep_view(p, picture, view);
  view.zoom_box_width = 16;

  for (const auto& [column, row] : {std::pair{320, 240}, std::pair{0, 0}, std::pair{639, 17}}) {
    CaseParameters next = p;
    next_view_in_mpfr(next, view, true, column, row);
    EXPECT_EQ(next.deep.magnification, "4E+31");  // 10^30 * 640 / 16
    Point2 point;
    pixel_point(point.x, point.y, c, column, row);
    const long double next_spacing = picture.view.spacing * 16 / 640;
    EXPECT_LT(pixels_apart(point.x, next.deep.center_x, next_spacing), 1e-11) << next.deep.center_x;
    EXPECT_LT(pixels_apart(point.y, next.deep.center_y, next_spacing), 1e-11) << next.deep.center_y;
    EXPECT_TRUE(is_decimal_text(next.deep.center_x) && is_decimal_text(next.deep.center_y));
    // The binary field follows the new text.
    EXPECT_EQ(next.center_x, std::strtod(next.deep.center_x.c_str(), nullptr));
  }
}

// The expected centre is built independently: x = centre + spacing × (column − 400) and y = centre
// + spacing × (300 − row), since rows grow downwards.
TEST(NextViewInMpfr, FromAStandardPictureUsesItsSpacingAndSnappedCentre) {
  // At the ceiling the spacing is the unit 2.22044604925e-16 (not 2^-52).
  CaseParameters p;
  set_picture_size(p, 800, 600);
  set_magnification_ceiling(p);
  p.center_x = -0.1011;
  p.center_y = 0.9563;
  p.magnification = p.max_magnification;
  ViewSetup view;
  derive_view(p, view);
  ASSERT_EQ(view.pixel_spacing, spacing_unit);
  view.zoom_box_width = 2;
  CaseParameters next = p;
  next_view_in_mpfr(next, view, false, 123, 45);

  MpfrValue x(256), y(256), step(256);
  mpfr_set_d(x, p.center_x, MPFR_RNDN);
  mpfr_set_d(step, view.pixel_spacing, MPFR_RNDN);
  mpfr_mul_si(step, step, 123 - 400, MPFR_RNDN);
  mpfr_add(x, x, step, MPFR_RNDN);
  mpfr_set_d(y, p.center_y, MPFR_RNDN);
  mpfr_set_d(step, view.pixel_spacing, MPFR_RNDN);
  mpfr_mul_si(step, step, 300 - 45, MPFR_RNDN);
  mpfr_add(y, y, step, MPFR_RNDN);
  // A 2-pixel box on 800 pixels multiplies the magnification by 400, which puts the next view
  // above the ceiling, so it must run deep.
  const long double next_spacing = view.pixel_spacing * 2.0L / 800.0L;
  EXPECT_LT(pixels_apart(x, next.deep.center_x, next_spacing), 1e-11);
  EXPECT_LT(pixels_apart(y, next.deep.center_y, next_spacing), 1e-11);
  next.deep.enabled = true;
  EXPECT_TRUE(runs_deep_engine(next)) << next.deep.magnification;
}

// --- the run log and the title ---

TEST(DeepRunLog, LinesAsTheLayoutsAllowAndTheDeepView) {
  // 1e50 is shown as .10000E+51. The 8-digit limit widens its field and runs into "point". The
  // deep line repeats the texts as given, and the title shows 1.000E+50.
  CaseParameters p = deep_case("-0.75", "0.1", "1e50", 640, 480);
  p.screen_mode_code = {'V', '2'};
  p.deep.iteration_limit = 12345678;
  DeepPicture picture;
  ViewSetup view;
  derive_deep_view(p, picture, view);
  EXPECT_EQ(case_lines("ZENOPIC0.BMP", p, view),
            " Output file is ZENOPIC0.BMP.  Screen mode is V2, algorithm E \r\n"
            " Center:  -.7500000000000   .1000000000000\r\n"
            " Magnification     .10000E+51,   Maximum Iterations per point12345678\r\n"
            " Deep view: center x = -0.75, center y = 0.1, magnification = 1e50, iterations = 12345678\r\n");
  EXPECT_EQ(picture_window_title(p), "Mandelbrot Set at ( -.750000000000,  .100000000000), x  1.000E+50");
  // A 12-digit total widens its field instead of turning to asterisks.
  EXPECT_EQ(timing_lines(123456789012, 1, 2, 3.5f),
            " Total iterations =123456789012,   Execution time   1: 2: 3.5\r\n\r\n");
}

// At or below the ceiling the deep flag changes neither the run log nor the title.
TEST(DeepRunLog, AtOrBelowTheCeilingTheLinesAreTheStandardOnes) {
  CaseParameters on = deep_case("-0.75", "0.1", "123456.7", 640, 480);
  CaseParameters off = on;
  off.deep.enabled = false;
  ViewSetup view_on, view_off;
  derive_view(on, view_on);
  derive_view(off, view_off);
  EXPECT_EQ(case_lines("ZENOPIC0.BMP", on, view_on), case_lines("ZENOPIC0.BMP", off, view_off));
  EXPECT_EQ(picture_window_title(on), picture_window_title(off));
}

// The default limit follows the depth: a spacing near 10^-102 at 1024 per digit gives 102 × 1024 =
// 104448. The centre pixel has a zero delta, so the centre is not moved onto an axis. A set limit
// of 5000 then reaches both the view and the rule.
TEST(DeriveDeepView, LimitByDepthOrSettingAndNoAxisSnap) {
  CaseParameters p = deep_case("0.0000001", "1.0000001", "1e100", 640, 480);
  p.border_enabled = true;
  DeepPicture picture;
  ViewSetup view;
  derive_deep_view(p, picture, view);
  EXPECT_TRUE(picture.active);
  EXPECT_EQ(view.iteration_limit, default_deep_iteration_limit(picture.view));
  EXPECT_EQ(view.iteration_limit, 104448);  // 1024 per digit of the spacing, 10^-102
  EXPECT_EQ(view.border_iterations, deep_border_iterations(picture.view));
  EXPECT_EQ(view.center_column, 320);
  EXPECT_EQ(view.center_row, 240);
  EXPECT_EQ(picture.view.dc_im[240], 0.0L);

  p.deep.iteration_limit = 5000;
  derive_deep_view(p, picture, view);
  EXPECT_EQ(view.iteration_limit, 5000);
  EXPECT_EQ(picture.rule.iteration_limit, 5000);
}

// --- deep pictures through the render loop ---

class DeepRenderTest : public ::testing::TestWithParam<int> {
 protected:
  // The temporary directory is made before the working directory moves into it, and the headless
  // runtime is installed before any drawing.
  DeepRenderTest() : cd_(dir_.path()) {
    install_runtime(&runtime_);
    const DeepCase c = deep_test::near_i(40, 160, 120);
    s_.params = deep_case(c.center_x, c.center_y, c.magnification, 160, 120);
    set_color_mode(s_.params, false);
    set_algorithm(s_.params, Algorithm::integer);
    s_.params.deep.iteration_limit = 20000;
  }
  // Exceptions from closing are swallowed because this is a destructor. After the body the members
  // go in reverse order, so the working directory is restored before the temporary directory is
  // removed.
  ~DeepRenderTest() override {
    try {
      close_program_files(s_);
    } catch (...) {
    }
    install_runtime(nullptr);
  }

  TempDir dir_;
  CurrentDirectory cd_;
  HeadlessRuntime runtime_;
  Session s_;
};

void PrintTo(int threads, std::ostream* os) { *os << threads << "_workers"; }

// After the render the orbit has been freed. The test recomputes it into the same picture and
// rebuilds every row with decide_row; each drawn pixel and the iteration total must match.
TEST_P(DeepRenderTest, WorkersGiveThePlainLoopsPicture) {
  s_.threads = GetParam();
  compute_picture(s_);
  ASSERT_TRUE(s_.loop.picture_complete);
  ASSERT_TRUE(s_.deep_picture.active);
  EXPECT_TRUE(s_.deep_picture.orbit.point.empty());  // let go with the picture

  // The plain loop over the same view and reference.
  DeepPicture& deep = s_.deep_picture;
  ASSERT_TRUE(compute_reference(deep.view, deep.rule.iteration_limit, deep.orbit));
  const PictureJob job = make_picture_job(s_);
  ASSERT_NE(job.deep, nullptr);
  int64_t total = 0;
  std::set<int> shades;
  for (int r = 0; r < 120; ++r) {
    RowDecisions row;
    decide_row(job, r, row);
    for (int c = 0; c < 160; ++c) {
      ASSERT_EQ(runtime_.pixel(picture_unit, c, r), row.index[static_cast<std::size_t>(c)]) << c << "," << r;
      total += row.iterations[static_cast<std::size_t>(c)];
      shades.insert(row.index[static_cast<std::size_t>(c)]);
    }
  }
  EXPECT_EQ(s_.iteration_total, total);
  EXPECT_GT(shades.size(), 5u);  // a picture, not a plain area

  // The run log file holds six CRLF lines: the fourth is the deep view line and the fifth the
  // timing line.
  const auto lines = test::crlf_lines(test::read_text(dir_ / "ZENOPLOT.TXT"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].rfind(" Deep view: center x = 1.23456789e-41, ", 0), 0u) << lines[3];
  EXPECT_TRUE(test::is_timing_line(lines[4])) << lines[4];
}

INSTANTIATE_TEST_SUITE_P(Threads, DeepRenderTest, ::testing::Values(1, 2, 3),
                         test::ParamNameBy{[](int threads) { return std::to_string(threads) + " workers"; }});

// At -1.9 on the real axis the reference never escapes, so with the 10^8 limit it would run long.
// A stop request after 200 ms must end both the reference and the picture well within 60 s and
// free the orbit. The session closes its files before the runtime is uninstalled.
TEST(DeepReference, ALeaveRequestEndsItAndThePicture) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  HeadlessRuntime runtime;
  install_runtime(&runtime);
  {
    // On the real axis in the antenna the reference runs the whole limit.
    Session s;
    s.params = deep_case("-1.9", "0", "1e300", 160, 120);
    s.params.deep.iteration_limit = deep_max_iteration_limit;
    std::thread stop([&s] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      s.interaction.stop_requested = true;
    });
    const auto t0 = std::chrono::steady_clock::now();
    compute_picture(s);
    stop.join();
    EXPECT_FALSE(s.loop.picture_complete);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));  // not the whole 10^8 passes
    EXPECT_TRUE(s.deep_picture.orbit.point.empty());
    close_program_files(s);
  }
  install_runtime(nullptr);
}

}  // namespace
}  // namespace zeno
