#pragma once
// The escape iteration z := z^2 + c in x87 extended precision, and the
// boundary distance estimate that repeats it.
//
// iteration_step() below is the one definition of a pass: the plain loop
// (iterate_point), the distance estimator and the fast kernel's pass-by-pass
// finishing all make their passes with it, and the fast kernel's assembly
// (kernel_lanes.cpp) performs the same operations in the same order. Why the
// fast paths give the same bits is written down in docs/engine.md.

#include <cstdint>

namespace zeno {

// The escape threshold for |z|^2, held as a binary32 value (exactly 10^6).
inline constexpr float escape_threshold = 1000000.0f;

// An iterate z = x + iy with the squares of its parts, rounded to extended,
// which the next pass reuses and the escape test adds.
struct Iterate {
  long double x = 0.0L;
  long double y = 0.0L;
  long double xx = 0.0L;  // x * x
  long double yy = 0.0L;  // y * y
};

// The start of every orbit: z = c, not 0.
inline Iterate start_iterate(long double c_re, long double c_im) { return {c_re, c_im, c_re * c_re, c_im * c_im}; }

// One pass, each operation rounded to extended, in this order:
//   x' = (xx - yy) + c_re        the difference of the carried squares first
//   y' = 2 * (x * y) + c_im      the product rounded, doubled exactly
// then the squares of the new iterate.
// C is long double or double (a binary64 c widens exactly, and the x87 adds
// it from memory).
template <typename C>
inline void iteration_step(Iterate& z, C c_re, C c_im) {
  const long double x = (z.xx - z.yy) + static_cast<long double>(c_re);
  const long double y = 2.0L * (z.x * z.y) + static_cast<long double>(c_im);
  z.x = x;
  z.y = y;
  z.xx = x * x;
  z.yy = y * y;
}

// |z|^2 as the escape test forms it: the carried squares added.
inline long double squared_modulus(const Iterate& z) { return z.xx + z.yy; }

// The escape test: strictly beyond the threshold.
inline bool beyond_threshold(long double modulus2) { return modulus2 > static_cast<long double>(escape_threshold); }

// Iterates from z = c until |z|^2 > 1000000 (strictly) or `iteration_limit`
// passes. output_mode < 0: count only; 0: also escape_value; > 0: also
// final_angle. Outputs not asked for are left untouched. The plain
// reference loop: every faster path is checked against it.
void iterate_point(double c_re, double c_im, int32_t iteration_limit, int32_t& iteration_count,
                   float& escape_value, float& final_angle, int32_t output_mode);

// The outputs iterate_point derives from where its loop ended: `count`
// passes made, and for an escaped point the squared modulus that passed the
// threshold and the last iterate (x, y). Shared by every kernel so that they
// report alike.
void report_point(bool escaped, int32_t count, long double modulus2, long double x, long double y,
                  int32_t output_mode, float& escape_value, float& final_angle);

// 2|z| ln|z| / |dz/dc| after exactly n passes (the kernel's count), in extended.
long double boundary_distance(double c_re, double c_im, int32_t n);

}  // namespace zeno
