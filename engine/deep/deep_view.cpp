/*
 * Checks a deep case's size and texts, then builds its DeepView. The view holds a precision chosen
 * from the pixel spacing's binary exponent, the spacing at that precision with its log10 and digit
 * count, and long double offsets from the centre for each column and each row. The default
 * iteration limit and the Border threshold are derived from the view's spacing.
 */
#include "engine/deep/deep_view.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"

namespace zeno {

namespace {

// Enough bits to decide exactly how a decimal text of this length compares
// with a bound: two different decimals of at most n significant digits near
// the bound differ by more than 10^(1-n) of it, which is above 2^(-4n).
mpfr_prec_t comparison_bits(std::string_view text) { return static_cast<mpfr_prec_t>(4 * text.size() + 64); }

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

constexpr int32_t largest_side = 4096;

}  // namespace

// Accepts an optional sign, digits with an optional point and at least one digit in all, then an
// optional exponent of 1 to 9 digits. "5.", ".5" and "-1e-300" pass; ".", "1e" and " 5" fail.
bool is_decimal_text(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > 9) return false;
  }
  return i == text.size();
}

// Bounds are inclusive. The value is read with comparison_bits of the text's length before
// comparing.
bool decimal_within(std::string_view text, double lo, double hi) {
  if (!is_decimal_text(text)) return false;
  MpfrValue v(comparison_bits(text));
  set_decimal(v, text);
  return mpfr_cmp_d(v, lo) >= 0 && mpfr_cmp_d(v, hi) <= 0;
}

DeepTextProblem check_deep_case(const DeepCase& c) {
  // Checks run in a fixed order and the first one failing is reported: size, then each text's
  // form, then the centre, then the magnification's bounds.
  if (c.width < 1 || c.height < 1 || c.width > largest_side || c.height > largest_side) {
    return DeepTextProblem::bad_size;
  }
  if (!is_decimal_text(c.center_x)) return DeepTextProblem::center_x_not_decimal;
  if (!is_decimal_text(c.center_y)) return DeepTextProblem::center_y_not_decimal;
  if (!is_decimal_text(c.magnification)) return DeepTextProblem::magnification_not_decimal;
  if (!decimal_within(c.center_x, -deep_center_bound, deep_center_bound) ||
      !decimal_within(c.center_y, -deep_center_bound, deep_center_bound)) {
    return DeepTextProblem::center_too_far;
  }
  MpfrValue m(comparison_bits(c.magnification));
  set_decimal(m, c.magnification);
  if (mpfr_cmp_d(m, deep_min_magnification) < 0) return DeepTextProblem::magnification_too_small;
  MpfrValue top(comparison_bits(c.magnification));
  // The upper bound 10^deep_max_exponent is built at the magnification's comparison precision.
  mpfr_ui_pow_ui(top, 10, deep_max_exponent, MPFR_RNDN);
  if (mpfr_cmp(m, top) > 0) return DeepTextProblem::magnification_too_large;
  return DeepTextProblem::none;
}

// Gives one line for the user per problem, and "" for none.
std::string describe(DeepTextProblem problem, const DeepCase& c) {
  switch (problem) {
    case DeepTextProblem::none:
      return "";
    case DeepTextProblem::center_x_not_decimal:
      return "center x \"" + c.center_x + "\" is not a decimal number";
    case DeepTextProblem::center_y_not_decimal:
      return "center y \"" + c.center_y + "\" is not a decimal number";
    case DeepTextProblem::magnification_not_decimal:
      return "magnification \"" + c.magnification + "\" is not a decimal number";
    case DeepTextProblem::center_too_far:
      return "center (" + c.center_x + ", " + c.center_y + ") lies outside -4 ... 4";
    case DeepTextProblem::magnification_too_small:
      return "magnification \"" + c.magnification + "\" is below 0.125";
    case DeepTextProblem::magnification_too_large:
      return "magnification \"" + c.magnification + "\" is above 1e" + std::to_string(deep_max_exponent);
    case DeepTextProblem::bad_size:
      return "picture size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
             " is outside 1..4096 by 1..4096";
  }
  return "";
}

// Gives at least 128 bits: a spacing exponent of -300 gives 302 + deep_precision_margin bits.
long deep_precision(long spacing_exponent) { return std::max(128L, 2 - spacing_exponent + deep_precision_margin); }

DeepView make_deep_view(const DeepCase& c) {
  const DeepTextProblem problem = check_deep_case(c);
  if (problem != DeepTextProblem::none) throw std::invalid_argument(describe(problem, c));

  DeepView view;
  view.source = c;
  {
    // The spacing's binary exponent, which sets the precision.
    MpfrValue m(comparison_bits(c.magnification));
    set_decimal(m, c.magnification);
    // A 64-bit spacing is enough here, because only its exponent is used.
    MpfrValue s(64);
    mpfr_mul_si(s, m, c.width, MPFR_RNDN);
    mpfr_d_div(s, 2.5, s, MPFR_RNDN);
    view.precision = deep_precision(mpfr_get_exp(s));
  }
  const mpfr_prec_t bits = view_bits(view.precision);
  MpfrValue s(bits);
  spacing_of(s, c.magnification, c.width);
  view.spacing = mpfr_get_ld(s, MPFR_RNDN);
  view.spacing_exponent = mpfr_get_exp(s);
  // The scale is zero unless the exponent lies below deep_scaled_below; then the scale is the
  // exponent's negation.
  view.scale = view.spacing_exponent < deep_scaled_below ? static_cast<int32_t>(-view.spacing_exponent) : 0;
  MpfrValue lg(bits);
  mpfr_log10(lg, s, MPFR_RNDN);
  view.spacing_log10 = mpfr_get_ld(lg, MPFR_RNDN);
  mpfr_neg(lg, lg, MPFR_RNDN);
  // spacing_digits is floor(-log10 s): s = 1.25e-5 gives 4.90..., so 4.
  view.spacing_digits = static_cast<int32_t>(mpfr_get_si(lg, MPFR_RNDD));

  MpfrValue d(bits);
  view.dc_re.resize(static_cast<size_t>(c.width));
  for (int32_t column = 0; column < c.width; ++column) {
    // Each offset is rounded once from the high-precision product: width 800 puts column 400 at 0
    // and column 0 at -400 s.
    mpfr_mul_si(d, s, column - c.width / 2, MPFR_RNDN);
    view.dc_re[static_cast<size_t>(column)] = mpfr_get_ld(d, MPFR_RNDN);
  }
  view.dc_im.resize(static_cast<size_t>(c.height));
  for (int32_t row = 0; row < c.height; ++row) {
    // Row offsets fall as rows go down: height 600 gives row 0 at +300 s and row 599 at -299 s.
    mpfr_mul_si(d, s, c.height / 2 - row, MPFR_RNDN);
    view.dc_im[static_cast<size_t>(row)] = mpfr_get_ld(d, MPFR_RNDN);
  }
  return view;
}

int32_t default_deep_iteration_limit(const DeepView& view) {
  // Allows 1024 iterations per spacing digit, held within 65534 .. deep_max_iteration_limit; 100
  // digits ask for 102400.
  const int64_t limit = 1024 * static_cast<int64_t>(view.spacing_digits);
  return static_cast<int32_t>(std::clamp<int64_t>(limit, 65534, deep_max_iteration_limit));
}

int32_t deep_border_iterations(const DeepView& view) {
  // Twice the spacing's decimal digits, at least 10, truncated: s = 1e-50 gives 100.
  const long double v = -2.0L * view.spacing_log10;
  return static_cast<int32_t>(truncl(std::max(v, 10.0L)));
}

}  // namespace zeno
