/*
 * Colours deep pixels. Both entry points iterate with the deep kernel and pass each point's count,
 * escape value and final angle to one shared decision, so the single path and the batched path
 * apply the same rules.
 */
#include "engine/deep/deep_pixel.hpp"

#include <cmath>
#include <vector>

#include "engine/fpu.hpp"

namespace zeno {

namespace {

// The rest of the decision once the deep kernel has reported on the pixel.
PixelDecision decide_after_deep_kernel(const ReferenceOrbit& orbit, const DeepPoint& p, const DeepRule& rule,
                                       const AngleTable& angles) {
  PixelDecision decision;
  decision.iterations = static_cast<uint32_t>(p.count);
  // Reaching the limit leaves the index as a fresh PixelDecision holds it.
  if (p.count >= rule.iteration_limit) return decision;  // did not escape: interior
  // Only counts above border_iterations pay for the distance estimate.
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

PixelDecision decide_deep_pixel(const ReferenceOrbit& orbit, long double dc_re, long double dc_im, const DeepRule& rule,
                                const AngleTable& angles) {
  // Both entry points call it before any long double work.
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
  // Runs in batches of 64: n = 150 runs as 64, 64 and 22.
  for (int begin = 0; begin < n; begin += kernel_batch) {
    const int m = n - begin < kernel_batch ? n - begin : kernel_batch;
    // Every pixel of the run shares the single dc_im of its row.
    for (int j = 0; j < m; ++j) points[j] = DeepPoint{dc_re[begin + j], dc_im};
    // On cancellation, out holds the decisions of the earlier batches only.
    if (!iterate_deep_points(orbit, points, m, rule.iteration_limit, rule.angle, cancel)) return false;
    for (int j = 0; j < m; ++j) out[begin + j] = decide_after_deep_kernel(orbit, points[j], rule, angles);
  }
  return true;
}

}  // namespace zeno
