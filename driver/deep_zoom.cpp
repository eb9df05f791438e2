/*
 * Links the exact decimal texts of a deep view in params.deep with the double and float fields the
 * standard engine uses. Texts turn into fields by rounding once and fields into texts by their
 * shortest round-trip form, while the text checks hold them inside the view bounds.
 * runs_deep_engine picks the engine for a case, derive_deep_view fills the DeepPicture and the
 * ViewSetup, and compute_deep_reference builds the orbit before the rows. next_view_in_mpfr turns
 * a zoom box into the next centre and magnification texts, with precision chosen from the spacing.
 */
#include "driver/deep_zoom.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "driver/case_rules.hpp"
#include "driver/format.hpp"
#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"

namespace zeno {

namespace {

// The bits that decide how a decimal text compares with a bound (as the deep
// view's own checks take them).
mpfr_prec_t comparison_bits(std::string_view text) { return static_cast<mpfr_prec_t>(4 * text.size() + 64); }

// The text without a leading plus sign, which the binary readers refuse.
std::string_view unsigned_start(std::string_view text) {
  // Only one leading '+' is dropped; from_chars takes a '-' but no '+'.
  return !text.empty() && text.front() == '+' ? text.substr(1) : text;
}

// A decimal text rounded once to T (binary64 or binary32): the nearest value,
// zero of its sign below the smallest, the largest finite above the largest.
template <typename T>
T rounded_text(std::string_view text) {
  const std::string_view body = unsigned_start(text);
  T value{};
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // An out-of-range text is sided by its own decimal exponent: a positive one means too large, so
  // "-1e400" as double gives -DBL_MAX, while "1e-400" gives +0.
  if (result.ec == std::errc::result_out_of_range) {
    const DecimalDigits d = decimal_digits(text);
    const T magnitude = d.exponent > 0 ? std::numeric_limits<T>::max() : T(0);
    return d.negative ? -magnitude : magnitude;
  }
  if (result.ec != std::errc() || result.ptr != body.data() + body.size())
    throw std::invalid_argument("not a decimal number: " + std::string(text));
  // An infinity spelled in the text itself is also replaced by the largest finite value of its
  // sign.
  if (std::isinf(value)) return value < 0 ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max();
  return value;
}

template <typename T>
std::string shortest(T value) {
  char buffer[64];
  // to_chars with no format gives the shortest text that reads back to the same value, so 0.1f
  // prints as "0.1", not the digits of its double widening.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool texts_are_decimal(const DeepSettings& deep) {
  return is_decimal_text(deep.center_x) && is_decimal_text(deep.center_y) && is_decimal_text(deep.magnification);
}

// The magnification's problem, if any, as the deep view's checks see it.
DeepTextProblem magnification_problem(std::string_view text) {
  return check_deep_case(DeepCase{"0", "0", std::string(text), 1, 1});
}

// An MPFR number as a plain decimal with `decimals` places, rounded to
// nearest, trailing zeros and a bare point dropped, never "-0".
std::string fixed_text(mpfr_srcptr v, int32_t decimals) {
  char* raw = nullptr;
  // %.*RNf prints fixed notation rounded to nearest; a negative return is reported as bad_alloc,
  // and the string is freed with mpfr_free_str after copying.
  if (mpfr_asprintf(&raw, "%.*RNf", static_cast<int>(decimals), v) < 0) throw std::bad_alloc();
  std::string text(raw);
  mpfr_free_str(raw);
  // Zeros are cut only after a point, so "120" stays; "-0.000" becomes "-0.", then "-0", then "0".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

// An MPFR number with 17 significant digits in exponent form: "3.0199e+12"
// becomes "3.0199E+12", trailing zeros of the digits dropped ("9E-01").
std::string exponent_text(mpfr_srcptr v) {
  char* raw = nullptr;
  if (mpfr_asprintf(&raw, "%.16RNe", v) < 0) throw std::bad_alloc();
  std::string text(raw);
  mpfr_free_str(raw);
  // The exponent keeps its sign and digits as printed: "1.2500000000000000e+05" becomes
  // "1.25E+05".
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, e);
  const std::string exponent = text.substr(e + 1);
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.back() == '.') digits.pop_back();
  return digits + "E" + exponent;
}

// floor(-log10 s) of a positive s.
long decimal_depth(mpfr_srcptr s) {
  // 64 bits are enough, as only the integer part is kept, rounded down: s = 2.5e-20 gives -log10 s
  // about 19.6, so 19.
  MpfrValue lg(64);
  mpfr_log10(lg, s, MPFR_RNDN);
  mpfr_neg(lg, lg, MPFR_RNDN);
  return mpfr_get_si(lg, MPFR_RNDD);
}

}  // namespace

bool runs_deep_engine(const CaseParameters& params) {
  // The deep engine runs only when deep zoom is on, the magnification text is decimal and
  // decimal_within puts it outside the range up to the float ceiling.
  if (!params.deep.enabled || !is_decimal_text(params.deep.magnification)) return false;
  return !decimal_within(params.deep.magnification, -std::numeric_limits<double>::infinity(),
                         static_cast<double>(params.max_magnification));
}

std::string depth_text(std::string_view text) {
  const DecimalDigits d = decimal_digits(text);
  if (d.digits.empty()) return "0";
  // 0.D1 D2 ... x 10^exponent to seven digits, half up from the seventeen
  // correctly rounded ones.
  std::string digits = d.digits.substr(0, 7);
  int exponent = d.exponent;
  // Example: digits "99999995" with exponent 1; the eighth is '5', seven nines turn to zeros, a
  // '1' is inserted and the last digit dropped, exponent 2, so the result is "1 × 10^1".
  if (d.digits.size() > 7 && d.digits[7] >= '5') {
    int at = static_cast<int>(digits.size()) - 1;
    while (at >= 0 && digits[static_cast<std::size_t>(at)] == '9') digits[static_cast<std::size_t>(at--)] = '0';
    if (at >= 0) {
      ++digits[static_cast<std::size_t>(at)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = d.negative ? "-" : "";
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + " \u00d7 10^" + std::to_string(exponent - 1);
}

std::string shortest_text(double value) { return shortest(value); }
std::string shortest_text(float value) { return shortest(value); }

void take_texts_from_fields(CaseParameters& params) {
  // Shortest round-trip texts, so round_texts_into_fields gives back the same double and float
  // values.
  params.deep.center_x = shortest_text(params.center_x);
  params.deep.center_y = shortest_text(params.center_y);
  params.deep.magnification = shortest_text(params.magnification);
}

void round_texts_into_fields(CaseParameters& params) {
  // Each text is rounded once straight to its own type; the magnification goes to float from the
  // text, not through a double.
  params.center_x = rounded_text<double>(params.deep.center_x);
  params.center_y = rounded_text<double>(params.deep.center_y);
  params.magnification = rounded_text<float>(params.deep.magnification);
}

void follow_deep_zoom_setting(CaseParameters& params, const InteractionState& state) {
  const bool on = state.deep_zoom.load();
  // Texts are taken from the fields only when deep zoom turns on from off or the kept texts are
  // not decimal; texts already in use keep every digit.
  if (on && (!params.deep.enabled || !texts_are_decimal(params.deep))) take_texts_from_fields(params);
  params.deep.enabled = on;
  params.deep.iteration_limit = std::clamp(state.deep_iteration_limit.load(), 0, deep_max_iteration_limit);
}

bool deep_text_within(DeepText which, std::string_view text) {
  switch (which) {
    case DeepText::center_x:
      return decimal_within(text, center_x_bounds.low, center_x_bounds.high);
    case DeepText::center_y:
      return decimal_within(text, center_y_bounds.low, center_y_bounds.high);
    case DeepText::magnification:
      return is_decimal_text(text) && magnification_problem(text) == DeepTextProblem::none;
  }
  return false;
}

std::string deep_bound_text(DeepText which, bool upper) {
  switch (which) {
    case DeepText::center_x:
      return shortest_text(upper ? center_x_bounds.high : center_x_bounds.low);
    case DeepText::center_y:
      return shortest_text(upper ? center_y_bounds.high : center_y_bounds.low);
    case DeepText::magnification:
      return upper ? "1e" + std::to_string(deep_max_exponent) : shortest_text(magnification_min);
  }
  return {};
}

bool clamp_deep_text(DeepText which, std::string& text) {
  // A text outside its bounds becomes the text of the bound it crossed.
  if (deep_text_within(which, text)) return false;
  bool upper = false;
  if (which == DeepText::magnification) {
    // Too large goes to the upper text; every other magnification problem, a non-decimal text
    // included, goes to magnification_min.
    upper = magnification_problem(text) == DeepTextProblem::magnification_too_large;
  } else {
    // Each centre range holds zero, so a centre outside it is above it when positive and below it
    // when negative: center_x "3" becomes "0.75", "-5" becomes "-2".
    MpfrValue v(comparison_bits(text));
    set_decimal(v, text);
    upper = mpfr_sgn(v.get()) > 0;  // beyond the upper bound (positive) or the lower (negative)
  }
  text = deep_bound_text(which, upper);
  return true;
}

int32_t deep_iteration_limit(const CaseParameters& params, const DeepView& view) {
  const int32_t setting = params.deep.iteration_limit;
  // A positive setting is capped at deep_max_iteration_limit; zero or a negative one falls to
  // default_deep_iteration_limit for the view's depth.
  if (setting > 0) return std::min(setting, deep_max_iteration_limit);
  return default_deep_iteration_limit(view);
}

void derive_deep_view(const CaseParameters& params, DeepPicture& picture, ViewSetup& view) {
  picture.view = make_deep_view(
      DeepCase{params.deep.center_x, params.deep.center_y, params.deep.magnification, params.width, params.height});
  // The orbit is left empty here and filled by compute_deep_reference.
  picture.orbit = ReferenceOrbit{};
  picture.active = true;

  DeepRule& rule = picture.rule;
  rule.iteration_limit = deep_iteration_limit(params, picture.view);
  rule.border_enabled = params.border_enabled;
  rule.border_iterations = deep_border_iterations(picture.view);
  rule.border_width = params.border_width;
  rule.spacing = picture.view.spacing;
  rule.angle = params.angle;
  rule.last_color_index = params.last_color_index;

  // ViewSetup takes the deep rule's spacing, limit and centre pixel, so its readers,
  // write_case_lines among them, see the deep picture.
  view.pixel_spacing = static_cast<double>(picture.view.spacing);
  view.row_spacing = view.pixel_spacing;
  view.iteration_limit = rule.iteration_limit;
  view.border_iterations = params.border_enabled ? rule.border_iterations : 65535;
  view.center_column = static_cast<int16_t>(params.width / 2);
  view.center_row = static_cast<int16_t>(params.height / 2);
  // No row of a deep picture is snapped to the real axis.
  view.axis_offset = std::numeric_limits<int32_t>::max();
}

bool compute_deep_reference(DeepPicture& picture, const InteractionState& state) {
  std::atomic<bool> cancel{false};
  // The orbit is computed on another thread so this one can check leave_requested every 10 ms and
  // raise the cancel flag; the loop waits for the task, so the captured picture and flag outlive
  // it.
  auto done = std::async(std::launch::async, [&picture, &cancel] {
    return compute_reference(picture.view, picture.rule.iteration_limit, picture.orbit, &cancel);
  });
  // The computation looks at the flag every few thousand passes.
  constexpr auto poll = std::chrono::milliseconds(10);
  while (done.wait_for(poll) != std::future_status::ready)
    if (leave_requested(state)) cancel.store(true);
  const bool complete = done.get();
  // An interrupted orbit is emptied, so no partial orbit is kept; false tells the caller the orbit
  // is missing.
  if (!complete) picture.orbit = ReferenceOrbit{};
  return complete;
}

int32_t centre_decimals(long spacing_digits) {
  // Twelve decimals beyond the next spacing's depth, never fewer than 12: depth 19 gives 31
  // places, and a spacing above 1 gives 12.
  return static_cast<int32_t>(std::max(spacing_digits, 0L) + 12);
}

void next_view_in_mpfr(CaseParameters& params, const ViewSetup& view, bool deep_picture, int32_t box_column,
                       int32_t box_row) {
  const int32_t width = params.width;
  const int32_t height = params.height;
  // A zero or negative box width counts as 1, so the division below never divides by zero.
  const int32_t box_width = std::max(view.zoom_box_width, 1);

  // The magnifications, and the spacings' binary exponents, which set the
  // precision of the rest.
  const mpfr_prec_t wide = deep_picture ? comparison_bits(params.deep.magnification) : 64;
  MpfrValue m(wide + 64), next_m(wide + 64);
  if (deep_picture)
    set_decimal(m, params.deep.magnification);
  else
    mpfr_set_flt(m, params.magnification, MPFR_RNDN);
  // Next magnification = m × width / box width: a 640-wide picture at 1e20 zoomed into a 64-pixel
  // box gives 1e21.
  mpfr_mul_si(next_m, m, width, MPFR_RNDN);
  mpfr_div_si(next_m, next_m, box_width, MPFR_RNDN);
  MpfrValue probe(64);
  // probe is the next spacing, 2.5 / (next_m × width). For a deep picture the current spacing's
  // binary exponent is also taken and the smaller kept, so a box wider than the picture, which
  // zooms out, still gets the bits the current view needs.
  mpfr_mul_si(probe, next_m, width, MPFR_RNDN);
  mpfr_d_div(probe, 2.5, probe, MPFR_RNDN);
  const long next_exponent = mpfr_get_exp(probe);
  const long next_depth = decimal_depth(probe);
  long exponent = next_exponent;
  if (deep_picture) {
    mpfr_mul_si(probe, m, width, MPFR_RNDN);
    mpfr_d_div(probe, 2.5, probe, MPFR_RNDN);
    exponent = std::min(exponent, static_cast<long>(mpfr_get_exp(probe)));
  }
  const mpfr_prec_t bits = view_bits(deep_precision(exponent));

  MpfrValue s(bits), x(bits), y(bits), step(bits);
  if (deep_picture) {
    // Deep pictures recompute the spacing from the magnification text; standard ones take
    // view.pixel_spacing and the double centre.
    spacing_of(s, params.deep.magnification, width);
    set_decimal(x, params.deep.center_x);
    set_decimal(y, params.deep.center_y);
  } else {
    mpfr_set_d(s, view.pixel_spacing, MPFR_RNDN);
    mpfr_set_d(x, params.center_x, MPFR_RNDN);
    mpfr_set_d(y, params.center_y, MPFR_RNDN);
  }
  // The box centre's pixel offset from the picture centre times the spacing; rows count downward,
  // hence height / 2 minus row. On 640 x 480, a box at column 400, row 100 moves x by +80 spacings
  // and y by +140.
  mpfr_mul_si(step, s, static_cast<long>(box_column) - width / 2, MPFR_RNDN);
  mpfr_add(x, x, step, MPFR_RNDN);
  mpfr_mul_si(step, s, height / 2 - static_cast<long>(box_row), MPFR_RNDN);
  mpfr_add(y, y, step, MPFR_RNDN);

  // The decimals follow the next picture's depth, not the current one's.
  const int32_t decimals = centre_decimals(next_depth);
  params.deep.center_x = fixed_text(x, decimals);
  params.deep.center_y = fixed_text(y, decimals);
  // The magnification goes out in exponent form with 17 digits and the centres as fixed decimals,
  // after which the binary fields are refreshed from these texts.
  params.deep.magnification = exponent_text(next_m);
  round_texts_into_fields(params);
}

}  // namespace zeno
