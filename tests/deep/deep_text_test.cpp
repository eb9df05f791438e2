// Reading a deep view from its texts: what is a decimal number, which cases
// are refused and why, exact bounds, the precision and limit rules, and the
// pixels' offsets from the centre.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "deep/deep_support.hpp"
#include "engine/deep/deep_centre.hpp"
#include "engine/deep/deep_view.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// A text for the decimal reader and whether it should be accepted; the name is only the printed
// parameter name.
struct TextCase {
  std::string name;
  std::string text;
  bool decimal;
};
// Printing just the name keeps failure output short even for the two-thousand-digit fraction
// below.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DecimalText : public ::testing::TestWithParam<TextCase> {};

// The text is quoted in the failure message so that leading or trailing blanks stay visible.
TEST_P(DecimalText, AcceptedExactlyWhenPlainDecimal) {
  EXPECT_EQ(is_decimal_text(GetParam().text), GetParam().decimal) << "\"" << GetParam().text << "\"";
}

// Accepted texts cover a sign, a point with digits on one side only, either exponent letter and a
// very long fraction. Refused ones cover blanks, missing digits, a second point or sign, a
// hexadecimal prefix, words, a fractional exponent and a ten-digit exponent.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalText,
    ::testing::Values(TextCase{"zero", "0", true}, TextCase{"signed_fraction", "-1.5", true},
                      TextCase{"plus_and_trailing_point", "+2.", true}, TextCase{"leading_point", ".5", true},
                      TextCase{"exponent", "1e4900", true}, TextCase{"negative_exponent", "1E-5", true},
                      TextCase{"two_thousand_digits", "0." + std::string(1999, '7'), true},
                      TextCase{"empty", "", false}, TextCase{"sign_only", "-", false}, TextCase{"point_only", ".", false},
                      TextCase{"exponent_only", "e5", false}, TextCase{"exponent_without_digits", "1e", false},
                      TextCase{"exponent_sign_only", "1e+", false}, TextCase{"two_points", "1.2.3", false},
                      TextCase{"comma", "1,5", false}, TextCase{"leading_blank", " 1", false},
                      TextCase{"trailing_blank", "1 ", false}, TextCase{"hexadecimal", "0x10", false},
                      TextCase{"infinity", "inf", false}, TextCase{"not_a_number", "nan", false},
                      TextCase{"ten_exponent_digits", "1e1234567890", false}, TextCase{"fractional_exponent", "1e5.5", false},
                      TextCase{"two_signs", "--1", false}, TextCase{"trailing_letter", "12a", false}),
    test::ParamName());

// Pairs a deep case with the single problem check_deep_case should report; none marks a valid
// case.
struct ProblemCase {
  std::string name;
  DeepCase c;
  DeepTextProblem problem;
};
void PrintTo(const ProblemCase& p, std::ostream* os) { *os << p.name; }

// Builds a DeepCase from three texts, with a 640 by 480 picture unless a size is given.
DeepCase with(std::string x, std::string y, std::string m, int32_t w = 640, int32_t h = 480) {
  return DeepCase{std::move(x), std::move(y), std::move(m), w, h};
}

class DeepCaseCheck : public ::testing::TestWithParam<ProblemCase> {};

// check_deep_case names the problem, and describe gives an empty line for none and one non-empty
// line otherwise. make_deep_view builds exactly the cases without a problem and throws
// std::invalid_argument for the rest.
TEST_P(DeepCaseCheck, FindsTheProblemAndNamesItOnOneLine) {
  const ProblemCase& p = GetParam();
  EXPECT_EQ(check_deep_case(p.c), p.problem);
  const std::string line = describe(p.problem, p.c);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  if (p.problem == DeepTextProblem::none) {
    EXPECT_TRUE(line.empty());
    EXPECT_NO_THROW(make_deep_view(p.c));
  } else {
    EXPECT_FALSE(line.empty());
    EXPECT_THROW(make_deep_view(p.c), std::invalid_argument);
  }
}

// A centre with more than five hundred significant digits, to show that length alone is not
// refused.
const std::string long_x = "-0.7436438870371587" + std::string(500, '3');

// Each magnification bound is probed from both sides. 1e4900 and its other spelling 10e4899 pass
// while the smallest excess above it fails; 0.125 passes while a value just under it, zero and a
// negative fail. So the comparison is made on the decimal value, not on its text or a rounded
// binary value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepCaseCheck,
    ::testing::Values(
        ProblemCase{"deepest", with("-0.75", "0.1", "1e4900"), DeepTextProblem::none},
        ProblemCase{"deepest_written_otherwise", with("-0.75", "0.1", "10e4899"), DeepTextProblem::none},
        ProblemCase{"five_hundred_digits", with(long_x, "0.1318259", "3.5e250"), DeepTextProblem::none},
        ProblemCase{"shallowest", with("0", "0", "0.125"), DeepTextProblem::none},
        ProblemCase{"exponent_beyond_4900", with("-0.75", "0.1", "1e4901"), DeepTextProblem::magnification_too_large},
        ProblemCase{"a_hair_beyond_4900", with("-0.75", "0.1", "1.0000000000000000000000000000001e4900"),
                    DeepTextProblem::magnification_too_large},
        ProblemCase{"below_an_eighth", with("-0.75", "0.1", "0.1249999999999999999999999999"),
                    DeepTextProblem::magnification_too_small},
        ProblemCase{"zero_magnification", with("-0.75", "0.1", "0"), DeepTextProblem::magnification_too_small},
        ProblemCase{"negative_magnification", with("-0.75", "0.1", "-1e20"), DeepTextProblem::magnification_too_small},
        ProblemCase{"junk_digits_in_x", with("1.2.3", "0.1", "1e20"), DeepTextProblem::center_x_not_decimal},
        ProblemCase{"junk_digits_in_y", with("-0.75", "0.1x", "1e20"), DeepTextProblem::center_y_not_decimal},
        ProblemCase{"junk_magnification", with("-0.75", "0.1", "1e20e3"), DeepTextProblem::magnification_not_decimal},
        ProblemCase{"centre_far_out", with("4.0000000000000000000000001", "0", "1e20"), DeepTextProblem::center_too_far},
        ProblemCase{"zero_width", with("-0.75", "0.1", "1e20", 0, 480), DeepTextProblem::bad_size},
        ProblemCase{"too_tall", with("-0.75", "0.1", "1e20", 640, 5000), DeepTextProblem::bad_size}),
    test::ParamName());

// decimal_within tests a text against the closed range exactly. A text past 0.75 or below -2 by
// one unit in a digit far beyond binary64's resolution is outside, although it would round onto
// the bound. An exponent form of -2 is inside, and a non-decimal text is never within.
TEST(DeepText, BoundsAreDecidedExactly) {
  EXPECT_TRUE(decimal_within("0.75", -2.0, 0.75));
  EXPECT_FALSE(decimal_within("0.75000000000000000000000000000000000001", -2.0, 0.75));
  EXPECT_TRUE(decimal_within("-2", -2.0, 0.75));
  EXPECT_TRUE(decimal_within("-0.2e1", -2.0, 0.75));
  EXPECT_FALSE(decimal_within("-2.0000000000000000000000000000000000000001", -2.0, 0.75));
  EXPECT_FALSE(decimal_within("junk", -2.0, 0.75));
}

// The 1e100 view repeats the rule of the direct calls: its spacing exponent -340 gives precision 2
// + 340 plus the margin.
TEST(DeepView, PrecisionFollowsTheSpacing) {
  EXPECT_EQ(deep_precision(0), 128);
  EXPECT_EQ(deep_precision(-52), 2 + 52 + deep_precision_margin);
  EXPECT_EQ(deep_precision(-16290), 2 + 16290 + deep_precision_margin);
  // 640 pixels at 10^100: s = 3.9e-103, 2^-341 <= s < 2^-340.
  const DeepView v = make_deep_view(with("-0.75", "0.1", "1e100"));
  EXPECT_EQ(v.spacing_exponent, -340);
  EXPECT_EQ(v.precision, 2 + 340 + deep_precision_margin);
  EXPECT_EQ(v.spacing_digits, 102);
}

// At 1e2400 the deltas stay unscaled. At 1e2420 the spacing exponent falls below
// deep_scaled_below, and scale becomes exactly minus that exponent.
TEST(DeepView, DeltasAreScaledOnlyWhereProductsWouldUnderflow) {
  EXPECT_EQ(make_deep_view(with("-0.75", "0.1", "1e2400")).scale, 0);
  const DeepView deep = make_deep_view(with("-0.75", "0.1", "1e2420"));
  EXPECT_LT(deep.spacing_exponent, deep_scaled_below);
  EXPECT_EQ(deep.scale, -deep.spacing_exponent);
}

// The limit is 65534 at 1e13 and 1024 times 102 or 4902 deeper, the 102 matching the
// spacing_digits checked above. The border count is -2 log10 of the spacing, truncated, yet it is
// 10 at magnification 1, where that formula gives only about 4.8 for the spacing 2.5/640.
TEST(DeepView, LimitAndBorderRules) {
  EXPECT_EQ(default_deep_iteration_limit(make_deep_view(with("-0.75", "0.1", "1e13"))), 65534);
  EXPECT_EQ(default_deep_iteration_limit(make_deep_view(with("-0.75", "0.1", "1e100"))), 1024 * 102);
  EXPECT_EQ(default_deep_iteration_limit(make_deep_view(with("-0.75", "0.1", "1e4900"))), 1024 * 4902);
  const DeepView v = make_deep_view(with("-0.75", "0.1", "1e100"));
  EXPECT_EQ(deep_border_iterations(v), static_cast<int32_t>(-2.0L * log10l(v.spacing)));
  EXPECT_EQ(deep_border_iterations(make_deep_view(with("-0.75", "0.1", "1"))), 10);
}

// Every offset is (c - width/2) s or (height/2 - r) s, computed in MPFR and
// rounded once; the centre pixel is the reference's own point.
struct OffsetCase {
  std::string name;
  DeepCase c;
};
void PrintTo(const OffsetCase& o, std::ostream* os) { *os << o.name; }

class DeepViewOffsets : public ::testing::TestWithParam<OffsetCase> {};

// Each offset is rebuilt independently: spacing_of recomputes the spacing at 64 bits above the
// view's working bits, multiplies it by the signed pixel distance and rounds it to long double
// once. Equality with the stored value shows that no rounding built up from pixel to pixel. Column
// offsets must also be normal numbers, not zero or subnormal, at every listed magnification.
TEST_P(DeepViewOffsets, RoundedOnceFromTheExactOffsets) {
  const DeepCase& c = GetParam().c;
  const DeepView v = make_deep_view(c);
  ASSERT_EQ(v.dc_re.size(), static_cast<size_t>(c.width));
  ASSERT_EQ(v.dc_im.size(), static_cast<size_t>(c.height));
  // The centre index is width/2 rounded down. For the odd width 65, column 32 holds the zero
  // offset and column 0 lies 32 spacings to its left.
  EXPECT_EQ(v.dc_re[static_cast<size_t>(c.width / 2)], 0.0L);
  EXPECT_EQ(v.dc_im[static_cast<size_t>(c.height / 2)], 0.0L);
  EXPECT_GT(v.dc_im[0], 0.0L) << "the imaginary part grows upwards";
  EXPECT_LT(v.dc_re[0], 0.0L);
  const mpfr_prec_t bits = view_bits(v.precision) + 64;
  MpfrValue s(bits), d(bits);
  spacing_of(s, c.magnification, c.width);
  for (int32_t column : {0, 1, c.width / 2 + 1, c.width - 1}) {
    mpfr_mul_si(d, s, column - c.width / 2, MPFR_RNDN);
    EXPECT_EQ(v.dc_re[static_cast<size_t>(column)], mpfr_get_ld(d, MPFR_RNDN)) << column;
    EXPECT_TRUE(std::isnormal(v.dc_re[static_cast<size_t>(column)])) << column;
  }
  for (int32_t row : {0, c.height - 1}) {
    mpfr_mul_si(d, s, c.height / 2 - row, MPFR_RNDN);
    EXPECT_EQ(v.dc_im[static_cast<size_t>(row)], mpfr_get_ld(d, MPFR_RNDN)) << row;
  }
}

// The odd size exercises the rounded-down centre index, and the last case the deepest accepted
// magnification with the largest picture.
INSTANTIATE_TEST_SUITE_P(Views, DeepViewOffsets,
                         ::testing::Values(OffsetCase{"odd_size_at_1e20", with("-0.75", "0.1", "1e20", 65, 49)},
                                           OffsetCase{"at_1e300", with("-0.75", "0.1", "2.5e300", 640, 480)},
                                           OffsetCase{"deepest", with("-0.75", "0.1", "1e4900", 1280, 1024)}),
    test::ParamName());

}  // namespace
}  // namespace zeno
