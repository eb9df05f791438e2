// The dialog and its validation with deep zoom on: the view boxes hold the
// view's decimal texts with every digit, read back as texts within their
// bounds; with deep zoom off a deep value is clamped to the ceiling as
// before.
#include <gtest/gtest.h>

#include <string>

#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "entry/entry_fixture.hpp"
#include "support/param_name.hpp"

namespace zeno::testing {
namespace {

class DeepValidation : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    s.params.deep.enabled = true;
    take_texts_from_fields(s.params);
  }
};

// 80 digits after the point: more than a binary64 holds and more than the
// 128-character read of the standard boxes would matter for.
const std::string long_x = "-0.7436438870371587047521918" + std::string(60, '3') + "1";
const std::string long_y = "0.1318259042053292555" + std::string(120, '0') + "7";

TEST_F(DeepValidation, DialogShowsTheTextsAndReadsThemBackWithEveryDigit) {
  s.params.deep.center_x = long_x;
  s.params.deep.center_y = long_y;
  s.params.deep.magnification = "3.162E+4899";
  round_texts_into_fields(s.params);
  fill();
  EXPECT_EQ(text_of(ctl::center_x), long_x);
  EXPECT_EQ(text_of(ctl::center_y), long_y);
  EXPECT_EQ(text_of(ctl::magnification), "3.162E+4899");

  s.params.deep = DeepSettings{true, "0", "0", "1", 0};
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(s.params.deep.center_x, long_x);
  EXPECT_EQ(s.params.deep.center_y, long_y);
  EXPECT_EQ(s.params.deep.magnification, "3.162E+4899");
  EXPECT_EQ(s.params.center_x, std::strtod(long_x.c_str(), nullptr));
  EXPECT_EQ(s.params.magnification, 3.40282347e38f);  // the largest float stands for it
  EXPECT_TRUE(runs_deep_engine(s.params));
}

struct DeepBoxCase {
  const char* name;
  const char* x;
  const char* magnification;
  const char* want_x;
  const char* want_magnification;
  bool recheck;
};

void PrintTo(const DeepBoxCase& c, std::ostream* os) { *os << c.name; }

class DeepBoxes : public DeepValidation, public ::testing::WithParamInterface<DeepBoxCase> {};

TEST_P(DeepBoxes, AreTextsWithinTheirBounds) {
  const DeepBoxCase& c = GetParam();
  s.params.deep.center_x = "-0.5";
  s.params.deep.magnification = "2e20";
  fill();
  type(ctl::center_x, c.x);
  type(ctl::magnification, c.magnification);
  validate();
  EXPECT_EQ(s.params.deep.center_x, c.want_x);
  EXPECT_EQ(s.params.deep.magnification, c.want_magnification);
  EXPECT_EQ(s.loop.recheck, c.recheck);
  EXPECT_EQ(s.params.center_x, std::strtod(s.params.deep.center_x.c_str(), nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeepBoxes,
    ::testing::Values(
        DeepBoxCase{"blanks_around", "  -0.25 ", " 1e4900\t", "-0.25", "1e4900", false},
        DeepBoxCase{"standard_forms", "-7.454298994000000E-001", "9.000000E-01", "-7.454298994000000E-001",
                    "9.000000E-01", false},
        DeepBoxCase{"junk_keeps_the_text", "-0.25x", "1e2O", "-0.5", "2e20", true},
        DeepBoxCase{"empty_keeps_the_text", "", "", "-0.5", "2e20", true},
        DeepBoxCase{"beyond_the_bounds", "0.75000000000000000000000000000000000000001", "1.00000001e4900", "0.75",
                    "1e4900", true},
        DeepBoxCase{"below_the_smallest", "-2.5", "0.1", "-2", "0.125", true}),
    test::ParamName());

TEST_F(DeepValidation, AtOrBelowTheCeilingTheFieldsAreWhatTheStandardDialogReads) {
  fill();
  type(ctl::center_x, "-0.74364388703715870475219150");
  type(ctl::center_y, "0.13182590420532925");
  type(ctl::magnification, "1.234567e9");
  validate();
  ASSERT_FALSE(s.loop.recheck);
  EXPECT_FALSE(runs_deep_engine(s.params));

  Session standard;
  standard.params = s.params;
  standard.params.deep.enabled = false;
  fill_parameter_dialog(standard.parameter_dialog, standard.params, standard.loop.prior_picture_field,
                        standard.loop.dialog_status);
  dlg_set(standard.parameter_dialog, ctl::center_x, "-0.74364388703715870475219150");
  dlg_set(standard.parameter_dialog, ctl::center_y, "0.13182590420532925");
  dlg_set(standard.parameter_dialog, ctl::magnification, "1.234567e9");
  validate_parameters(standard);
  EXPECT_EQ(standard.params.center_x, s.params.center_x);
  EXPECT_EQ(standard.params.center_y, s.params.center_y);
  EXPECT_EQ(standard.params.magnification, s.params.magnification);
}

// Deep zoom off: a deep magnification (as a deep zoom box leaves it) is
// brought to the ceiling, and the dialog asks for a re-check.
using DeepZoomOff = EntryTest;

TEST_F(DeepZoomOff, ADeepValueIsClampedToTheCeilingWithARecheck) {
  s.params.deep = DeepSettings{false, "0", "1", "1e50", 0};
  round_texts_into_fields(s.params);
  fill();
  EXPECT_EQ(text_of(ctl::magnification), "3.402823E+38");
  validate();
  EXPECT_TRUE(s.loop.recheck);
  EXPECT_EQ(s.params.magnification, s.params.max_magnification);
  EXPECT_FALSE(runs_deep_engine(s.params));
  fill_after_validation();
  EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
  EXPECT_EQ(text_of(ctl::magnification), "1.407375E+13");
}

}  // namespace
}  // namespace zeno::testing
