// Reading the closed dialog back: directory, window configuration, bounds,
// border, algorithm, unreadable boxes and the read-back of clamped values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "driver/case_rules.hpp"
#include "driver/format.hpp"
#include "entry/entry_fixture.hpp"
#include "support/control_names.hpp"
#include "support/param_name.hpp"

namespace zeno::testing {
namespace {

using Validation = EntryTest;

// Starting from the fixture's start-up parameters, filling the dialog and validating it unchanged
// must leave every value as it was. Recheck is preset to true, so the test also shows that a
// passing run clears it.
TEST_F(Validation, StartUpValuesPassUnchanged) {
  s.loop.recheck = true;  // a good directory clears it
  fill();
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.center_x, -0.7454298994);
  EXPECT_EQ(s.params.center_y, 0.11300779474);
  EXPECT_EQ(s.params.magnification, 0.9f);
  EXPECT_EQ(s.params.border_width, 0.15f);
  EXPECT_FALSE(s.params.border_enabled);
  EXPECT_EQ(s.params.algorithm_code, (std::array<char, 2>{'E', ' '}));
  EXPECT_EQ(s.params.angle, 0);
  EXPECT_EQ(s.params.resolution_code, 2);
  EXPECT_EQ(s.params.width, 800);
  EXPECT_EQ(s.params.height, 600);
  EXPECT_EQ(s.params.last_color_index, 235);
  EXPECT_EQ(s.params.screen_mode_code, (std::array<char, 2>{'S', '2'}));
  EXPECT_EQ(s.params.max_magnification, 1.4073749e13f);
  // The stored directory is the current one padded with blanks to a fixed 260 characters. It is
  // therefore compared trimmed, and its size is checked separately.
  EXPECT_EQ(trimmed(s.params.directory), start_directory_);
  EXPECT_EQ(s.params.directory.size(), 260u);
  // A display that grants the request gets exactly one window call, written as width, height and
  // colour count (236 in the 236-colour mode).
  EXPECT_EQ(runtime_->calls(), std::vector<std::string>{"configure_window 800 600 236"});
}

// --- the view numbers and their bounds ---

struct ViewCase {
  // The texts typed into the three view boxes, the values validation must leave, and whether it
  // must ask for a recheck.
  const char* x;
  const char* y;
  const char* magnification;
  double want_x, want_y;
  float want_magnification;
  bool recheck;
};

// Names each generated case by its three typed texts, so a failing case shows what was entered.
void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << "x \"" << c.x << "\" y \"" << c.y << "\" magnification \"" << c.magnification << '"';
}

class ViewBounds : public EntryTest, public ::testing::WithParamInterface<ViewCase> {};

// Each bound is inclusive: a text exactly on it passes without recheck, and one past it is
// replaced by that bound and sets recheck. The cases use -2 to 0.75 for x, -1.5 to 1.5 for y, and
// 0.125 up to the width's ceiling for magnification.
TEST_P(ViewBounds, ClampToTheViolatedBoundInclusive) {
  const ViewCase& c = GetParam();
  fill();
  type(ctl::center_x, c.x);
  type(ctl::center_y, c.y);
  type(ctl::magnification, c.magnification);
  validate();
  EXPECT_EQ(s.params.center_x, c.want_x);
  EXPECT_EQ(s.params.center_y, c.want_y);
  EXPECT_EQ(s.params.magnification, c.want_magnification);
  EXPECT_EQ(s.loop.recheck, c.recheck);
}

// At the start-up width of 800 this is about 1.4073749e13, the exact value the "2e13" case
// expects.
const float ceiling_800 = max_magnification_for_width(800);

// "-2.0000000000000004" parses to the double just below -2, so even a one-unit overshoot is
// clamped. "  1.0E+05  " shows that surrounding blanks and an exponent form are read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBounds,
    ::testing::Values(ViewCase{"0.75", "-1.5", "0.125", 0.75, -1.5, 0.125f, false},
                      ViewCase{"-2", "1.5", "1", -2.0, 1.5, 1.0f, false},
                      ViewCase{"0.7500001", "0", "1", 0.75, 0.0, 1.0f, true},
                      ViewCase{"-2.0000000000000004", "0", "1", -2.0, 0.0, 1.0f, true},
                      ViewCase{"0", "-1.5000001", "1", 0.0, -1.5, 1.0f, true},
                      ViewCase{"0", "1.5000001", "1", 0.0, 1.5, 1.0f, true},
                      ViewCase{"0", "0", "0", 0.0, 0.0, 0.125f, true},
                      ViewCase{"0", "0", "-3", 0.0, 0.0, 0.125f, true},
                      ViewCase{"0", "0", "0.1", 0.0, 0.0, 0.125f, true},
                      ViewCase{"0", "0", "2e13", 0.0, 0.0, 1.4073749e13f, true},
                      ViewCase{"0", "0", "  1.0E+05  ", 0.0, 0.0, 1e5f, false},
                      // all three out: each is clamped, none is read after a check
                      ViewCase{"9", "-9", "-1", 0.75, -1.5, 0.125f, true}),
    test::ParamName());

TEST_F(Validation, CeilingAtEightHundredIsTheExtendedQuotientInSinglePrecision) {
  // The quotient is taken in long double and rounded once to float. It comes to about
  // 14073748835534.79, which rounds to the single-precision 1.4073749e13 checked next.
  EXPECT_EQ(ceiling_800, static_cast<float>(11258999068427828.0L / 800.0L));
  EXPECT_EQ(ceiling_800, 1.4073749e13f);
}

// --- Border ---

struct BorderCase {
  // Whether Border is checked, the width text typed, the expected width and recheck, and the
  // two-character code whose second character carries the border mark.
  bool checked;
  const char* width_text;
  float want_width;
  bool recheck;
  std::array<char, 2> want_code;
};

class BorderWidth : public EntryTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(BorderWidth, IsReadOnlyWhenCheckedAndGoesNoLowerThanTheBoxShows) {
  const BorderCase& c = GetParam();
  fill();
  set_state(ctl::border, c.checked ? 1 : 0);
  type(ctl::border_width, c.width_text);
  validate();
  EXPECT_EQ(s.params.border_enabled, c.checked);
  EXPECT_EQ(s.params.border_width, c.want_width);
  EXPECT_EQ(s.loop.recheck, c.recheck);
  EXPECT_EQ(s.params.algorithm_code, c.want_code);
}

void PrintTo(const BorderCase& c, std::ostream* os) {
  *os << (c.checked ? "checked" : "unchecked") << " width \"" << c.width_text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, BorderWidth,
                         ::testing::Values(BorderCase{false, "9", 0.15f, false, {'E', ' '}},
                                           BorderCase{false, "rubbish", 0.15f, false, {'E', ' '}},
                                           BorderCase{true, "2", 1.5f, true, {'E', 'B'}},
                                           BorderCase{true, "1.5", 1.5f, false, {'E', 'B'}},
                                           BorderCase{true, "-0.5", -0.5f, false, {'E', 'B'}},
                                           BorderCase{true, "0", 0.0f, false, {'E', 'B'}},
                                           BorderCase{true, "-99.99", -99.99f, false, {'E', 'B'}},
                                           BorderCase{true, "-100", -99.99f, true, {'E', 'B'}},
                                           BorderCase{true, "-1e30", -99.99f, true, {'E', 'B'}}),
                         test::ParamName());

// Every width the dialog shows reads back: below -99.99 the six-character
// box would show "******", which no reader takes, so such a width is brought
// to -99.99 and shown as that; confirming the dialog unchanged then passes.
TEST_F(Validation, EveryBorderWidthTheBoxShowsReadsBack) {
  // First a width below the bound is clamped; after the refill it shows as "-99.99", which passes
  // a second validation unchanged.
  fill();
  set_state(ctl::border, 1);
  type(ctl::border_width, "-100");
  validate();
  ASSERT_TRUE(s.loop.recheck);
  fill_after_validation();
  EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
  EXPECT_EQ(text_of(ctl::border_width), "-99.99");
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.border_width, -99.99f);

  // Each width is stored directly, shown by the refill and read back. The read-back must pass and
  // show the same box text again, including widths with more decimals than the box shows, such as
  // -12.345 and -9.995.
  for (const float width : {-99.99f, -99.5f, -12.345f, -10.0f, -9.995f, -0.004f, 0.0f, 1.499f, 1.5f}) {
    s.params.border_width = width;
    s.params.border_enabled = true;
    s.loop.recheck = false;
    fill_after_validation();
    const std::string shown = text_of(ctl::border_width);
    validate();
    EXPECT_FALSE(s.loop.recheck) << width << " shown as \"" << shown << "\"";
    EXPECT_EQ(width_box_text(s.params.border_width), shown) << width;
  }
}

// --- algorithm and angle ---

struct AlgorithmCase {
  // The radio button clicked, the Border state, the angle text typed, and the code and angle
  // validation must leave.
  int radio;
  bool border;
  const char* angle_text;
  std::array<char, 2> want_code;
  int32_t want_angle;
};

class Algorithm : public EntryTest, public ::testing::WithParamInterface<AlgorithmCase> {};

TEST_P(Algorithm, CodeAndAngle) {
  const AlgorithmCase& c = GetParam();
  fill();
  click(c.radio);
  set_state(ctl::border, c.border ? 1 : 0);
  type(ctl::angle, c.angle_text);
  validate();
  EXPECT_EQ(s.params.algorithm_code, c.want_code);
  EXPECT_EQ(s.params.angle, c.want_angle);
  EXPECT_FALSE(s.loop.recheck);
}

void PrintTo(const AlgorithmCase& c, std::ostream* os) {
  *os << test::control_name(c.radio) << (c.border ? " border" : "") << " angle \"" << c.angle_text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Algorithm,
    ::testing::Values(AlgorithmCase{ctl::azimuthal, false, "0", {'A', ' '}, 360},
                      AlgorithmCase{ctl::azimuthal, false, "360", {'A', ' '}, 360},
                      AlgorithmCase{ctl::azimuthal, false, "361", {'A', ' '}, 1},
                      AlgorithmCase{ctl::azimuthal, false, "-90", {'A', ' '}, 270},
                      AlgorithmCase{ctl::azimuthal, false, "725", {'A', ' '}, 5},
                      AlgorithmCase{ctl::azimuthal, false, "-720", {'A', ' '}, 360},
                      AlgorithmCase{ctl::azimuthal, false, "    45", {'A', ' '}, 45},
                      AlgorithmCase{ctl::azimuthal, true, "45", {'A', 'B'}, 45},
                      AlgorithmCase{ctl::escape, true, "725", {'E', 'B'}, 0},
                      AlgorithmCase{ctl::escape, false, "not read", {'E', ' '}, 0},
                      AlgorithmCase{ctl::integer, false, "45", {'I', ' '}, -1},
                      AlgorithmCase{ctl::integer, true, "45", {'I', 'B'}, -1}),
    test::ParamName());

// With no radio button checked, the previous code letter and angle stay and the typed 90 is
// ignored. Only the border mark follows the Border box.
TEST_F(Validation, NoAlgorithmCheckedKeepsCodeAndAngle) {
  s.params.algorithm_code = {'A', 'B'};
  s.params.angle = 45;
  fill();
  for (int id : {ctl::escape, ctl::integer, ctl::azimuthal}) set_state(id, 0);
  type(ctl::angle, "90");
  set_state(ctl::border, 1);
  validate();
  EXPECT_EQ(s.params.algorithm_code, (std::array<char, 2>{'A', 'B'}));
  EXPECT_EQ(s.params.angle, 45);

  // With Border unchecked the code loses its border mark as well.
  fill();
  // The refill restores the buttons from the stored code, so they must be cleared again before
  // this second validation.
  for (int id : {ctl::escape, ctl::integer, ctl::azimuthal}) set_state(id, 0);
  set_state(ctl::border, 0);
  validate();
  EXPECT_EQ(s.params.algorithm_code, (std::array<char, 2>{'A', ' '}));
  EXPECT_EQ(s.params.angle, 45);
  EXPECT_FALSE(s.params.border_enabled);
}

// --- boxes whose text is no number ---

struct UnreadableCase {
  // The control whose text is replaced, and a text that cannot be read as that control's number.
  int box;
  const char* text;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  const std::string text = c.text;
  *os << test::control_name(c.box) << ' ';
  // Empty, blank-only and one-symbol texts get spelled-out names, so such cases are told apart in
  // the test output.
  if (text.empty())
    *os << "empty";
  else if (text.find_first_not_of(' ') == std::string::npos)
    *os << text.size() << " blanks";
  else if (text == "-" || text == ".")
    *os << "only \"" << text << "\" (" << (text == "-" ? "minus" : "point") << ')';
  else
    *os << '"' << text << '"';
}

class UnreadableBox : public EntryTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Any unreadable box sets recheck and leaves every parameter at its previous value. The values
// preset here differ from the start-up ones, so keeping them cannot be mistaken for a reset.
TEST_P(UnreadableBox, KeepsThePreviousValueAndAsksForARecheck) {
  s.params.center_x = -0.5;
  s.params.center_y = 0.25;
  s.params.magnification = 3.0f;
  s.params.border_width = 0.5f;
  s.params.algorithm_code = {'A', 'B'};
  s.params.angle = 45;
  fill();
  type(GetParam().box, GetParam().text);
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.center_x, -0.5);
  EXPECT_EQ(s.params.center_y, 0.25);
  EXPECT_EQ(s.params.magnification, 3.0f);
  EXPECT_EQ(s.params.border_width, 0.5f);
  EXPECT_EQ(s.params.algorithm_code, (std::array<char, 2>{'A', 'B'}));
  EXPECT_EQ(s.params.angle, 45);

  // The dialog comes back with the message and the last good values.
  fill_after_validation();
  // The refill shows each kept value in its box's own form: a 16-digit exponent form for the
  // centre, six decimals for the magnification, a six-character width with no leading zero, and a
  // right-aligned six-character angle.
  EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
  EXPECT_EQ(text_of(ctl::center_x), "-5.000000000000000E-001");
  EXPECT_EQ(text_of(ctl::magnification), "3.000000");
  EXPECT_EQ(text_of(ctl::border_width), "   .50");
  EXPECT_EQ(text_of(ctl::angle), "    45");
}

// The texts cover trailing junk, two numbers, a comma decimal, nan and inf, values beyond double
// or float range (1e999, 1e39), and a bare sign, point or exponent. For the integer angle they add
// a fraction, an exponent and 99999999999, which exceeds 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnreadableBox,
    ::testing::Values(UnreadableCase{ctl::center_x, "abc"}, UnreadableCase{ctl::center_x, ""},
                      UnreadableCase{ctl::center_x, "   "}, UnreadableCase{ctl::center_x, "0.5x"},
                      UnreadableCase{ctl::center_x, "0.1 0.2"}, UnreadableCase{ctl::center_x, "0,5"},
                      UnreadableCase{ctl::center_x, "nan"}, UnreadableCase{ctl::center_x, "1e999"},
                      UnreadableCase{ctl::center_y, "-"}, UnreadableCase{ctl::center_y, "1.0E"},
                      UnreadableCase{ctl::magnification, "."}, UnreadableCase{ctl::magnification, "inf"},
                      UnreadableCase{ctl::magnification, "1e39"},
                      UnreadableCase{ctl::border_width, "wide"}, UnreadableCase{ctl::border_width, "2mm"},
                      UnreadableCase{ctl::angle, "4.5"}, UnreadableCase{ctl::angle, "90 degrees"},
                      UnreadableCase{ctl::angle, ""}, UnreadableCase{ctl::angle, "1e2"},
                      UnreadableCase{ctl::angle, "99999999999"}),
    test::ParamName());

// Only the first 128 characters of a number box are read. "0.5" plus 125 blanks fills exactly 128,
// so the junk after them is ignored, and 127 blanks plus "1" still reaches the digit.
TEST_F(Validation, NumberTextsAreReadFromTheirFirst128Characters) {
  fill();
  type(ctl::center_x, "0.5" + std::string(125, ' ') + "junk");
  type(ctl::center_y, std::string(127, ' ') + "1");
  validate();
  EXPECT_EQ(s.params.center_x, 0.5);
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.center_y, 1.0);

  fill();
  type(ctl::center_x, std::string(128, ' ') + "0.25");  // nothing but blanks within 128
  validate();
  EXPECT_TRUE(s.loop.recheck);
  // The value kept is the 0.5 stored by the first validation above.
  EXPECT_EQ(s.params.center_x, 0.5);
}

// --- clamped values read back ---

TEST_F(Validation, ClampedCentersPassWhenConfirmedUnchanged) {
  // 0.9 and -7 are clamped to 0.75 and -1.5. The refilled boxes show those bounds in the dialog's
  // form, and validating them again must not ask for another recheck.
  fill();
  type(ctl::center_x, "0.9");
  type(ctl::center_y, "-7");
  validate();
  ASSERT_TRUE(s.loop.recheck);
  fill_after_validation();
  EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.center_x, 0.75);
  EXPECT_EQ(s.params.center_y, -1.5);

  // The opposite bounds are typed over the boxes left by the last refill and go through the same
  // clamp-then-confirm round.
  type(ctl::center_x, "-3");
  type(ctl::center_y, "1.75");
  validate();
  ASSERT_TRUE(s.loop.recheck);
  fill_after_validation();
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.center_x, -2.0);
  EXPECT_EQ(s.params.center_y, 1.5);
}

// The resolution code to test, the text the refilled box must show at that width's ceiling, and
// whether that text, read as a float, lies above the ceiling.
struct CeilingCase {
  int32_t resolution_code;
  const char* shown;
  bool reads_back_above;  // the shown text reads as more than the ceiling
};

void PrintTo(const CeilingCase& c, std::ostream* os) { *os << "resolution code " << c.resolution_code; }

class MagnificationCeiling : public EntryTest, public ::testing::WithParamInterface<CeilingCase> {};

// The dialog shows the ceiling with seven digits, which for three of the four
// widths read back slightly above it. Confirming the dialog unchanged must
// not clamp the value it proposed again: the text that is the ceiling's
// text is taken as the ceiling.
TEST_P(MagnificationCeiling, ProposedAfterAClampPassesWhenConfirmed) {
  // 1e15 exceeds every width's ceiling, so it is clamped to the ceiling stored in the parameters.
  // The refill then shows that ceiling with seven significant digits.
  const CeilingCase& c = GetParam();
  s.params.resolution_code = c.resolution_code;
  fill();
  type(ctl::magnification, "1e15");
  validate();
  ASSERT_TRUE(s.loop.recheck);
  const float ceiling = s.params.max_magnification;
  EXPECT_EQ(s.params.magnification, ceiling);

  fill_after_validation();
  EXPECT_EQ(text_of(ctl::magnification), c.shown);
  float read_back = 0.0f;
  // For 640, 800 and 1024 the shown text reads back above the float ceiling; for 1280 it does not.
  // The case table records which applies.
  ASSERT_TRUE(read_float(c.shown, read_back));
  EXPECT_EQ(read_back > ceiling, c.reads_back_above);

  // Validating the unchanged refill must keep the ceiling exactly, set no recheck and leave no
  // field notes, so the message returns to the normal prompt.
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.magnification, ceiling);
  EXPECT_TRUE(s.loop.field_notes.empty());
  fill_after_validation();
  EXPECT_EQ(text_of(ctl::message), "Enter or Confirm Parameters");
}

INSTANTIATE_TEST_SUITE_P(Widths, MagnificationCeiling,
                         ::testing::Values(CeilingCase{1, "1.759219E+13", true},
                                           CeilingCase{2, "1.407375E+13", true},
                                           CeilingCase{3, "1.099512E+13", true},
                                           CeilingCase{4, "8.796093E+12", false}),
                         test::ParamName());

// Only the bound's own text is taken as the bound; anything else beyond it
// is clamped as before.
TEST_F(Validation, TextJustAboveTheCeilingsTextIsStillClamped) {
  // "1.407376E+13" is not the ceiling's shown text and reads above the ceiling, so it is clamped
  // with recheck. The shown text "1.407375E+13" passes even with blanks around it.
  fill();
  type(ctl::magnification, "1.407376E+13");
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.magnification, ceiling_800);

  fill();
  type(ctl::magnification, "  1.407375E+13 ");
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.magnification, ceiling_800);
}

// --- colour mode, resolution, window configuration ---

struct ResolutionCase {
  // The list item selected, the colour mode clicked, and the size, code, screen-mode letter, last
  // colour index and runtime call that validation must produce.
  int32_t item;
  bool sixteen;
  int32_t width, height, code;
  char letter;
  int32_t last_color_index;
  const char* call;
};

class ResolutionList : public EntryTest, public ::testing::WithParamInterface<ResolutionCase> {};

// Each item sets width, height, code and the first screen-mode letter. The colour mode gives last
// index 15 or 235 and a colour count of 16 or 236 in the single window request. The text layout
// fields stay at -1, and the ceiling follows the chosen width.
TEST_P(ResolutionList, SizeLetterAndTheWindowConfiguration) {
  const ResolutionCase& c = GetParam();
  s.params.screen_mode_code = {'S', '2'};
  fill();
  set_state(ctl::resolution_list, c.item);
  click(c.sixteen ? ctl::sixteen_colors : ctl::colors_236);
  validate();
  EXPECT_EQ(s.params.resolution_code, c.code);
  EXPECT_EQ(s.params.width, c.width);
  EXPECT_EQ(s.params.height, c.height);
  EXPECT_EQ(s.params.screen_mode_code[0], c.letter);
  EXPECT_EQ(s.params.screen_mode_code[1], '2');  // set with the palette, not here
  EXPECT_EQ(s.params.sixteen_colors, c.sixteen);
  EXPECT_EQ(s.params.last_color_index, c.last_color_index);
  EXPECT_EQ(s.params.max_magnification, max_magnification_for_width(c.width));
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(runtime_->calls(), std::vector<std::string>{c.call});
  EXPECT_EQ(s.loop.window_config.text_columns, -1);
  EXPECT_EQ(s.loop.window_config.text_rows, -1);
  EXPECT_EQ(s.loop.window_config.font_size, -1);
}

void PrintTo(const ResolutionCase& c, std::ostream* os) {
  *os << "item " << c.item << ", " << (c.sixteen ? 16 : 236) << " colours";
}

INSTANTIATE_TEST_SUITE_P(
    Items, ResolutionList,
    ::testing::Values(ResolutionCase{1, true, 640, 480, 1, 'V', 15, "configure_window 640 480 16"},
                      ResolutionCase{2, false, 800, 600, 2, 'S', 235, "configure_window 800 600 236"},
                      ResolutionCase{3, false, 1024, 768, 3, 'X', 235, "configure_window 1024 768 236"},
                      ResolutionCase{4, true, 1280, 1024, 4, 'Z', 15, "configure_window 1280 1024 16"},
                      // no item selected: 800 x 600, the code stays as read
                      ResolutionCase{0, false, 800, 600, 0, 'S', 235, "configure_window 800 600 236"}),
    test::ParamName());

// Validation rewrites the window configuration for the picture but leaves a title already in it
// untouched.
TEST_F(Validation, WindowConfigurationKeepsItsTitle) {
  s.loop.window_config.title = "ZenoPlot HELP";
  fill();
  validate();
  EXPECT_EQ(s.loop.window_config.title, "ZenoPlot HELP");
}

// This runtime grants at most 1024 x 768, so it refuses 1280 x 1024. Validation then requests the
// granted size and adopts it as code 3 with letter X and the 1024 ceiling, and sets recheck
// because the entry was changed.
TEST_F(Validation, SizeTheDisplayRefusesTakesTheGrantedSize) {
  use_runtime(std::make_unique<HeadlessRuntime>(1024, 768));
  fill();
  set_state(ctl::resolution_list, 4);
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.width, 1024);
  EXPECT_EQ(s.params.height, 768);
  EXPECT_EQ(s.params.resolution_code, 3);
  EXPECT_EQ(s.params.screen_mode_code[0], 'X');
  EXPECT_EQ(s.params.max_magnification, max_magnification_for_width(1024));
  EXPECT_FALSE(s.params.sixteen_colors);
  EXPECT_EQ(s.params.last_color_index, 235);
  EXPECT_EQ(runtime_->calls(),
            (std::vector<std::string>{"configure_window 1280 1024 236", "configure_window 1024 768 236"}));

  // The next showing offers the granted size, which now passes.
  fill_after_validation();
  // The list now offers item 3, which the smaller display grants, so confirming it passes.
  EXPECT_EQ(state_of(ctl::resolution_list), 3);
  validate();
  EXPECT_FALSE(s.loop.recheck);
}

// The colour count the display grants, and the colour mode and last colour index validation must
// fall back to.
struct ColourGrantCase {
  int screen_colors;
  bool sixteen;
  int32_t last_color_index;
};

class GrantedColours : public EntryTest, public ::testing::WithParamInterface<ColourGrantCase> {};

// Each display here grants fewer than 236 colours (2, 64 or 235). Each switches to the
// sixteen-colour mode with last index 15 and sets recheck.
TEST_P(GrantedColours, FewerThan236GiveTheSixteenColourMode) {
  use_runtime(std::make_unique<HeadlessRuntime>(1600, 1200, GetParam().screen_colors));
  fill();
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.sixteen_colors, GetParam().sixteen);
  EXPECT_EQ(s.params.last_color_index, GetParam().last_color_index);
}

void PrintTo(const ColourGrantCase& c, std::ostream* os) { *os << "display of " << c.screen_colors << " colours"; }

INSTANTIATE_TEST_SUITE_P(Displays, GrantedColours,
                         ::testing::Values(ColourGrantCase{2, true, 15}, ColourGrantCase{64, true, 15},
                                           ColourGrantCase{235, true, 15}),
                         test::ParamName());

// With 16 colours granted, the size stays 800 x 600 with code 2. The second request asks for 16
// colours, and the refill checks the sixteen-colour button instead of the 236 one.
TEST_F(Validation, ColoursTheDisplayRefusesGiveSixteenColours) {
  use_runtime(std::make_unique<HeadlessRuntime>(1600, 1200, 16));
  fill();
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_TRUE(s.params.sixteen_colors);
  EXPECT_EQ(s.params.last_color_index, 15);
  EXPECT_EQ(s.params.width, 800);
  EXPECT_EQ(s.params.resolution_code, 2);
  EXPECT_EQ(runtime_->calls(),
            (std::vector<std::string>{"configure_window 800 600 236", "configure_window 800 600 16"}));
  fill_after_validation();
  EXPECT_EQ(state_of(ctl::sixteen_colors), 1);
  EXPECT_EQ(state_of(ctl::colors_236), 0);
}

// The screen size the runtime grants, and the size, code and screen-mode letter validation must
// adopt.
struct GrantCase {
  int screen_width, screen_height;
  int32_t width, height, code;
  char letter;
};

class GrantedSize : public EntryTest, public ::testing::WithParamInterface<GrantCase> {};

// The granted size is kept as given, and the code is the smallest whose picture holds it. 801 x
// 600 needs code 3, 640 x 481 needs code 2 because its height exceeds 480, and 320 x 200 still
// takes code 1.
TEST_P(GrantedSize, GivesTheSmallestCodeThatHoldsIt) {
  const GrantCase& c = GetParam();
  use_runtime(std::make_unique<HeadlessRuntime>(c.screen_width, c.screen_height));
  fill();
  set_state(ctl::resolution_list, 4);
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.width, c.width);
  EXPECT_EQ(s.params.height, c.height);
  EXPECT_EQ(s.params.resolution_code, c.code);
  EXPECT_EQ(s.params.screen_mode_code[0], c.letter);
}

void PrintTo(const GrantCase& c, std::ostream* os) { *os << "screen " << c.screen_width << "x" << c.screen_height; }

INSTANTIATE_TEST_SUITE_P(Screens, GrantedSize,
                         ::testing::Values(GrantCase{1280, 1000, 1280, 1000, 4, 'Z'},
                                           GrantCase{1024, 1024, 1024, 1024, 4, 'Z'},
                                           GrantCase{801, 600, 801, 600, 3, 'X'},
                                           GrantCase{800, 600, 800, 600, 2, 'S'},
                                           GrantCase{640, 481, 640, 481, 2, 'S'},
                                           GrantCase{640, 480, 640, 480, 1, 'V'},
                                           GrantCase{320, 200, 320, 200, 1, 'V'}),
                         test::ParamName());

// A runtime that refuses and then offers more than the program can draw.
class GenerousRuntime : public HeadlessRuntime {
 public:
  // Keeps the headless behaviour, then overwrites the granted values with a size and colour count
  // above the largest picture and reports refusal.
  bool configure_window(WindowConfig& config) override {
    HeadlessRuntime::configure_window(config);
    config.x_pixels = 1920;
    config.y_pixels = 1200;
    config.colors = 256;
    return false;
  }
};

// The granted 1920 x 1200 is cut down to the largest picture, 1280 x 1024 with code 4. The 256
// granted colours keep the 236-colour mode.
TEST_F(Validation, GrantedSizeNeverExceedsTheLargestPicture) {
  use_runtime(std::make_unique<GenerousRuntime>());
  fill();
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.width, 1280);
  EXPECT_EQ(s.params.height, 1024);
  EXPECT_EQ(s.params.resolution_code, 4);
  EXPECT_EQ(s.params.last_color_index, 235);
  EXPECT_FALSE(s.params.sixteen_colors);
}

// --- the directory ---

class Directory : public EntryTest {
 protected:
  // Each test gets its own new directory. mkdtemp replaces the XXXXXX in place, so the pattern
  // must be a writable array rather than a literal.
  void SetUp() override {
    EntryTest::SetUp();
    char pattern[] = "/tmp/zeno-entry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  // Removes the scratch directory and everything built inside it, after the fixture's own
  // teardown.
  void TearDown() override {
    EntryTest::TearDown();
    std::system(("rm -rf '" + scratch_ + "'").c_str());
  }
  std::string scratch_;
};

// Trailing blanks are dropped before the directory is made current. The stored field is the name
// padded back out to 260 with blanks.
TEST_F(Directory, ExistingDirectoryBecomesCurrentAndClearsRecheck) {
  s.loop.recheck = true;
  fill();
  type(ctl::directory, scratch_ + "   ");
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(working_directory(), scratch_);
  EXPECT_EQ(s.params.directory, blank_padded(scratch_, 260));
}

TEST_F(Directory, DirectoryThatCannotBeMadeCurrentIsKeptOutAndRechecked) {
  ASSERT_EQ(::mkdir((scratch_ + "/a").c_str(), 0755), 0);
  // A zero character would end the name the system sees at "a".
  const std::string with_zero = scratch_ + std::string("/a\0b", 4);
  // Each of these texts fails: a missing subdirectory, an empty text, all blanks, and a name whose
  // embedded zero would otherwise reach the existing directory "a". In every case the working
  // directory must stay where it started.
  for (const std::string& text : {scratch_ + "/missing", std::string(), std::string("   "), with_zero}) {
    fill();
    type(ctl::directory, text);
    validate();
    EXPECT_TRUE(s.loop.recheck) << text;
    EXPECT_EQ(working_directory(), start_directory_) << text;
    // The next showing presents the still-current directory.
    fill_after_validation();
    EXPECT_EQ(text_of(ctl::directory), start_directory_);
    EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
  }
}

// A failed directory sets recheck, and the later steps that succeed do not clear it. Those steps
// still store their values, as the start-up centre shows.
TEST_F(Directory, LaterStepsOnlySetRecheck) {
  fill();
  type(ctl::directory, scratch_ + "/missing");
  validate();
  ASSERT_TRUE(s.loop.recheck);
  // Everything else is fine, but the directory failed: recheck stays.
  EXPECT_EQ(s.params.center_x, -0.7454298994);
}

TEST_F(Directory, TextLongerThanTheFieldIsNotCutToAnotherDirectory) {
  // A directory whose path is exactly 260 characters, with a subdirectory.
  std::string path = scratch_;
  // Segments of up to 100 'd's are appended, sized to land exactly on 260. From the 22-character
  // scratch name, two segments of 100 reach 224, and then a room of 35 gives 260. A room of 0
  // would add one character and overshoot, so the test is skipped in that case.
  while (path.size() < 260) {
    const std::size_t room = 260 - path.size() - 1;
    path += "/" + std::string(std::min<std::size_t>(room == 0 ? 1 : room, 100), 'd');
    if (path.size() > 260) GTEST_SKIP() << "cannot build a 260-character path";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  }
  ASSERT_EQ(path.size(), 260u);
  const std::string deeper = path + "/sub";
  ASSERT_EQ(::mkdir(deeper.c_str(), 0755), 0);

  fill();
  type(ctl::directory, path);
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(working_directory(), path);
  // 260 characters are shown in full.
  fill();
  EXPECT_EQ(text_of(ctl::directory), path);

  // deeper is 264 characters, longer than the 260-character field, and must be refused rather than
  // cut.
  type(ctl::directory, deeper);
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(working_directory(), path);  // not into the first 260 characters of it

  // A current directory longer than the box is not shown cut short either.
  ASSERT_EQ(::chdir(deeper.c_str()), 0);
  // fill shows the current directory; at 264 characters it does not fit, so the box is left empty.
  fill();
  EXPECT_EQ(text_of(ctl::directory), "");
}

}  // namespace
}  // namespace zeno::testing
