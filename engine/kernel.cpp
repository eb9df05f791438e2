#include "engine/kernel.hpp"

#include <cmath>

#include "engine/fpu.hpp"

namespace zeno {

void iterate_point(double c_re, double c_im, int32_t iteration_limit, int32_t& iteration_count,
                   float& escape_value, float& final_angle, int32_t output_mode) {
  // Every computing thread works in extended precision; a thread that has
  // lost that state gets it back here, before the first operation, and keeps
  // it after the return.
  keep_extended_precision();

  const long double cr = c_re;
  const long double ci = c_im;
  Iterate z = start_iterate(cr, ci);
  long double modulus2 = 0.0L;
  uint16_t count = 0;
  uint16_t remaining = static_cast<uint16_t>(iteration_limit);
  bool escaped = false;
  for (;;) {
    ++count;
    iteration_step(z, cr, ci);
    modulus2 = squared_modulus(z);
    if (beyond_threshold(modulus2)) {
      escaped = true;
      break;
    }
    if (--remaining == 0) {
      break;
    }
  }
  iteration_count = count;
  report_point(escaped, count, modulus2, z.x, z.y, output_mode, escape_value, final_angle);
}

void report_point(bool escaped, int32_t count, long double modulus2, long double x, long double y,
                  int32_t output_mode, float& escape_value, float& final_angle) {
  if (output_mode < 0) {
    return;
  }
  if (output_mode == 0) {
    if (escaped) {
      escape_value = static_cast<float>((1.0L - log2l(logl(modulus2))) + static_cast<long double>(count));
    } else {
      escape_value = static_cast<float>(static_cast<long double>(count) + 1.0L);
    }
    return;
  }
  if (escaped) {
    long double phi = atan2l(y, x);
    if (phi < 0.0L) {
      phi = phi + 2.0L * 3.14159265358979323846264338327950288L;
    }
    final_angle = static_cast<float>(phi);
  } else {
    final_angle = 0.0f;
  }
}

long double boundary_distance(double c_re, double c_im, int32_t n) {
  const long double cr = c_re;
  const long double ci = c_im;
  // z runs through exactly the kernel's iterates; dz/dc starts at 1.
  Iterate z = start_iterate(cr, ci);
  long double dr = 1.0L;
  long double di = 0.0L;
  for (int32_t pass = 0; pass < n; ++pass) {
    // The derivative from the iterate before the pass.
    const long double next_dr = 2.0L * (dr * z.x - di * z.y) + 1.0L;
    const long double next_di = 2.0L * (di * z.x + dr * z.y);
    iteration_step(z, cr, ci);
    dr = next_dr;
    di = next_di;
  }
  const long double r2 = squared_modulus(z);
  const long double s = dr * dr + di * di;
  return sqrtl(r2 / s) * logl(r2);
}

}  // namespace zeno
