#include "engine/deep/deep_pixel.hpp"

#include <cmath>
#include <vector>

#include "engine/fpu.hpp"

namespace zeno {

namespace {

// The constants of the colouring rules, as the standard pixel decision holds them.
constexpr double turn_reciprocal = 0.15915494309137826;
constexpr int32_t azimuthal_passes = 500;

float escape_fraction(float nu) {
  const long double v = nu;
  if (nu <= 0.25f) return 0.0f;
  if (nu <= 4.0f) {
    return static_cast<float>((v - static_cast<long double>(0.25f)) * static_cast<long double>(0.03125f));
  }
  if (nu <= 256.0f) {
    return static_cast<float>((sqrtl(v) - static_cast<long double>(1.0625f)) * static_cast<long double>(0.125f));
  }
  return static_cast<float>(logl(v) - static_cast<long double>(3.67799f));
}

float integer_fraction(int32_t count, long double shades) {
  return static_cast<float>((static_cast<long double>(count) - static_cast<long double>(0.5f)) / shades);
}

float azimuthal_fraction(float phi, int32_t count, const AngleTable& angles) {
  const long double e = angles.entry[static_cast<size_t>(count)];
  const long double sum = (static_cast<long double>(angles.start_angle) - e) + static_cast<long double>(phi);
  double w = static_cast<double>(sum);
  if (sum < 0.0L) w = static_cast<double>(static_cast<long double>(w) + static_cast<long double>(full_turn));
  return static_cast<float>(static_cast<long double>(w) * static_cast<long double>(turn_reciprocal));
}

uint8_t shade_index(float f, long double shades) {
  const long double index = fmodl(static_cast<long double>(f), 1.0L) * shades + static_cast<long double>(1.0f);
  return static_cast<uint8_t>(truncl(index));
}

// The rest of the decision once the deep kernel has reported on the pixel.
PixelDecision decide_after_deep_kernel(const ReferenceOrbit& orbit, const DeepPoint& p, const DeepRule& rule,
                                       const AngleTable& angles) {
  PixelDecision decision;
  decision.iterations = static_cast<uint32_t>(p.count);
  if (p.count >= rule.iteration_limit) return decision;  // did not escape: interior
  if (rule.border_enabled && p.count > rule.border_iterations) {
    const long double d = deep_boundary_distance(orbit, p.dc_re, p.dc_im, p.count, rule.spacing);
    // Unordered (a NaN estimate) counts as below the width.
    if (!(d >= static_cast<long double>(rule.border_width))) {
      decision.index = static_cast<uint8_t>(rule.last_color_index);
      return decision;
    }
  }
  decision.index = escaped_index(p.count, p.escape_value, p.final_angle, rule.angle, rule.last_color_index, angles);
  return decision;
}

// Pixels handed to the fast kernel in one go.
constexpr int kernel_batch = 64;

}  // namespace

uint8_t escaped_index(int32_t count, float escape_value, float final_angle, int32_t angle, int32_t last_color_index,
                      const AngleTable& angles) {
  if (angle > 0 && count > azimuthal_passes) return static_cast<uint8_t>(last_color_index);
  const long double shades = static_cast<float>(last_color_index - 1);
  float f = 0.0f;
  if (angle == 0) {
    f = escape_fraction(escape_value);
  } else if (angle < 0) {
    f = integer_fraction(count, shades);
  } else {
    f = azimuthal_fraction(final_angle, count, angles);
  }
  return shade_index(f, shades);
}

PixelDecision decide_deep_pixel(const ReferenceOrbit& orbit, long double dc_re, long double dc_im, const DeepRule& rule,
                                const AngleTable& angles) {
  keep_extended_precision();
  DeepPoint p{dc_re, dc_im};
  iterate_deep_point(orbit, p, rule.iteration_limit, rule.angle);
  return decide_after_deep_kernel(orbit, p, rule, angles);
}

bool decide_deep_pixels(const ReferenceOrbit& orbit, const long double* dc_re, long double dc_im, int n,
                        const DeepRule& rule, const AngleTable& angles, PixelDecision* out,
                        const std::atomic<bool>* cancel) {
  keep_extended_precision();
  DeepPoint points[kernel_batch];
  for (int begin = 0; begin < n; begin += kernel_batch) {
    const int m = n - begin < kernel_batch ? n - begin : kernel_batch;
    for (int j = 0; j < m; ++j) points[j] = DeepPoint{dc_re[begin + j], dc_im};
    if (!iterate_deep_points(orbit, points, m, rule.iteration_limit, rule.angle, cancel)) return false;
    for (int j = 0; j < m; ++j) out[begin + j] = decide_after_deep_kernel(orbit, points[j], rule, angles);
  }
  return true;
}

}  // namespace zeno
