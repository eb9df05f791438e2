/*
 * Follows one deep pixel with deep_pass() until it escapes or reaches the iteration limit, then
 * hands the count and last iterate to report_point(). deep_boundary_distance() runs the same
 * passes for a fixed count while carrying the spacing-scaled derivative, and compares its size
 * with the last iterate's modulus to give the distance in pixels.
 */
#include "engine/deep/perturb.hpp"

#include <cmath>

#include "engine/deep/perturb_pass.hpp"
#include "engine/fpu.hpp"
#include "engine/kernel.hpp"

namespace zeno {

void iterate_deep_point(const ReferenceOrbit& orbit, DeepPoint& point, int32_t iteration_limit,
                        int32_t output_mode) {
  keep_extended_precision();
  const DeepScale k = scale_of(orbit);
  const long double ps = point.dc_re * k.up;
  const long double qs = point.dc_im * k.up;
  DeepOrbitState s = start_state(k, point.dc_re, point.dc_im);
  long double modulus2 = 0.0L;
  bool escaped = false;
  int32_t count = 0;
  // A pixel that never escapes leaves with count equal to iteration_limit; one that escapes on
  // pass 7 leaves with count 7.
  while (count < iteration_limit) {
    ++count;
    if (deep_pass(orbit, k, s, ps, qs, modulus2)) {
      escaped = true;
      break;
    }
  }
  point.count = count;
  point.passes_made = count;
  report_point(escaped, count, modulus2, s.x, s.y, output_mode, point.escape_value, point.final_angle);
}

long double deep_boundary_distance(const ReferenceOrbit& orbit, long double dc_re, long double dc_im, int32_t n,
                                   long double spacing) {
  keep_extended_precision();
  const DeepScale k = scale_of(orbit);
  const long double ps = dc_re * k.up;
  const long double qs = dc_im * k.up;
  DeepOrbitState s = start_state(k, dc_re, dc_im);
  // z_0 = c, as the pass would have computed it from point[1] and dc.
  s.x = orbit.point[1].x() + dc_re;
  s.y = orbit.point[1].y() + dc_im;
  long double dr = spacing;
  long double di = 0.0L;
  long double modulus2 = 0.0L;
  for (int32_t pass = 0; pass < n; ++pass) {
    // The derivative step reads s.x and s.y before deep_pass() replaces them, so it uses the
    // iterate that the pass starts from.
    const long double next_dr = 2.0L * (dr * s.x - di * s.y) + spacing;
    const long double next_di = 2.0L * (di * s.x + dr * s.y);
    dr = next_dr;
    di = next_di;
    deep_pass(orbit, k, s, ps, qs, modulus2);
  }
  const long double r2 = s.x * s.x + s.y * s.y;
  const long double d2 = dr * dr + di * di;
  return sqrtl(r2 / d2) * logl(r2);
}

}  // namespace zeno
