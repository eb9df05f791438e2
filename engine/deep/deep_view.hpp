#pragma once
// A deep view: the centre and the magnification as the decimal texts the user
// gave (any number of digits, magnifications up to 10^4900), the precision
// that depth needs, and each pixel's offset dc from the centre, computed in
// MPFR and rounded once to extended.
//
// Pixel (column c, row r) is the point
//   centre + ((c - width/2) * s, (height/2 - r) * s),   s = 2.5 / (width * magnification),
// width/2 and height/2 truncated, with no snap to the real axis. The centre
// is the reference orbit's: the texts rounded to the reference's precision,
// which moves the picture by less than 2^-96 of a pixel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeno {

// The deepest magnification: 10^deep_max_exponent.
inline constexpr int deep_max_exponent = 4900;
// The shallowest, as for the standard view.
inline constexpr double deep_min_magnification = 0.125;
// Largest iteration limit a deep view accepts.
inline constexpr int32_t deep_max_iteration_limit = 100'000'000;
// Bits the reference orbit carries beyond those that reach the pixel spacing.
inline constexpr long deep_precision_margin = 96;
// Views whose spacing has a binary exponent below this carry delta scaled
// (DeepView::scale): there products of two differences would fall below the
// smallest normal extended value, 2^-16382.
inline constexpr long deep_scaled_below = -8000;
// The centre's parts must lie within [-deep_center_bound, deep_center_bound];
// the driver applies its own, narrower bounds with decimal_within().
inline constexpr double deep_center_bound = 4.0;

// A deep view as the user gives it.
struct DeepCase {
  std::string center_x;       // decimal texts, any number of digits
  std::string center_y;
  std::string magnification;  // up to 10^4900, e.g. "3.2e187"
  int32_t width = 640;
  int32_t height = 480;
};

// A plain decimal number: an optional sign, digits with at most one point
// (at least one digit), an optional exponent (e or E, an optional sign, 1 to
// 9 digits). Nothing else, no blanks.
bool is_decimal_text(std::string_view text);

// Whether the decimal text lies in [lo, hi], decided exactly.
bool decimal_within(std::string_view text, double lo, double hi);

enum class DeepTextProblem {
  none,
  center_x_not_decimal,
  center_y_not_decimal,
  magnification_not_decimal,
  center_too_far,          // a part beyond deep_center_bound
  magnification_too_small, // below 0.125
  magnification_too_large, // above 10^4900
  bad_size,                // width or height below 1 or above 4096
};

// What is wrong with a deep case's texts, or none.
DeepTextProblem check_deep_case(const DeepCase& c);
// One line naming the problem, for the programs' messages.
std::string describe(DeepTextProblem problem, const DeepCase& c);

// The quantities derived from a checked DeepCase.
struct DeepView {
  DeepCase source;
  long precision = 0;           // bits of the reference orbit (see deep_precision)
  long double spacing = 0.0L;   // s rounded to extended
  int32_t spacing_digits = 0;   // floor(-log10 s): the decimal depth of one pixel
  long double spacing_log10 = 0.0L;  // log10 s, rounded to extended
  long spacing_exponent = 0;    // E with 2^(E-1) <= s < 2^E
  int32_t scale = 0;            // S: delta is carried as delta 2^S; 0, or -E below deep_scaled_below
  std::vector<long double> dc_re;    // per column: (c - width/2) * s, rounded once
  std::vector<long double> dc_im;    // per row: (height/2 - r) * s, rounded once
};

// The reference's precision for a pixel spacing whose binary exponent is E
// (2^(E-1) <= s < 2^E): 2 - E bits reach s from a centre below 4 in
// magnitude, deep_precision_margin more keep the orbit's rounding errors far
// below the 64-bit rounding of the stored orbit. At least 128.
long deep_precision(long spacing_exponent);

// Throws std::invalid_argument when check_deep_case() finds a problem.
DeepView make_deep_view(const DeepCase& c);

// The iteration limit of a deep view when none is set: 1024 passes per
// decimal digit of the pixel spacing, at least 65534 (the standard ceiling's
// limit), at most deep_max_iteration_limit.
int32_t default_deep_iteration_limit(const DeepView& view);

// Counts above this are tested for Border: -2 log10 s, at least 10,
// truncated, as for the standard view.
int32_t deep_border_iterations(const DeepView& view);

}  // namespace zeno
