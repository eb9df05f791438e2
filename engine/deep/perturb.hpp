#pragma once
// A pixel of a deep view, iterated as the difference delta from the
// reference orbit, in x87 extended precision (docs/deep.md, "One pixel").
//
// The pixel's point is c = C + dc; its orbit z_0 = c, z_k = z_{k-1}^2 + c is
// followed as z = Z + delta, where Z is a point of the reference orbit
// (reference.hpp). delta is carried as w = delta 2^S (S = orbit.scale, 0 but
// for the deepest views; the scaling is exact). One pass, with Z = point[m],
// Z' = point[m + 1], k = 2^S, (ps, qs) = dc k, every operation rounded to
// extended:
//
//   u   = 2X + wr/k                 v   = 2Y + wi/k
//   wr' = (u*wr - v*wi) + ps        wi' = (u*wi + v*wr) + qs     (delta' = (2Z + delta) delta + dc)
//   m   = m + 1,  a' = wr'/k,  b' = wi'/k
//   x   = X' + a'                   y   = Y' + b'                (z = Z' + delta')
//   escaped when x*x + y*y > 10^6 (the squares rounded, then their sum)
//   rebase when |x| + |y| < |a'| + |b'|: w = (x, y) k, m = 0
//
// A pixel starts from m = 1 and w = dc k (z_0 = C + dc = c). Before a pass
// whose m is the reference's last point, the reference continues by its
// period when it has one (m = m - period), and otherwise the pixel rebases
// (w = z k, m = 0). The count, escape value and final angle are those the
// standard kernel reports for z (kernel.hpp, report_point).

#include <atomic>
#include <cstdint>

#include "engine/deep/reference.hpp"

namespace zeno {

// One pixel for the deep kernels: dc in, the kernel's outputs out.
struct DeepPoint {
  long double dc_re = 0.0L;
  long double dc_im = 0.0L;
  int32_t count = 0;          // passes made, 1..limit
  float escape_value = 0.0f;  // meaningful when the mode is 0
  float final_angle = 0.0f;   // meaningful when the mode is positive
  int32_t passes_made = 0;    // passes actually iterated: below count when a repeat ended the pixel early
};

// The plain loop over the passes above: the definition every faster path is
// checked against. output_mode as for iterate_point (kernel.hpp).
void iterate_deep_point(const ReferenceOrbit& orbit, DeepPoint& point, int32_t iteration_limit, int32_t output_mode);

// The boundary distance estimate after n passes (the count), in pixels:
// the same passes as iterate_deep_point, with the derivative of z with
// respect to the pixel offset in units of the spacing, D = s dz/dc, carried
// along (D_0 = s; before each pass D <- 2 (D_re x - D_im y) + s,
// 2 (D_im x + D_re y), with (x, y) the iterate before the pass); then
// sqrt(r2 / (D_re^2 + D_im^2)) ln(r2) with r2 = x*x + y*y of the last iterate.
long double deep_boundary_distance(const ReferenceOrbit& orbit, long double dc_re, long double dc_im, int32_t n,
                                   long double spacing);

// Every point as iterate_deep_point() gives it, bit for bit, faster.
// Looks at *cancel (when given) now and then; returns false as soon as it is
// set, with the results incomplete.
bool iterate_deep_points(const ReferenceOrbit& orbit, DeepPoint* points, int n, int32_t iteration_limit,
                         int32_t output_mode, const std::atomic<bool>* cancel = nullptr);

// Passes made by iterate_deep_points() in its two-pixel blocks, counted over
// the whole run of the program (all threads; each pixel's passes counted):
// lets the tests see that their views take that road.
uint64_t deep_pair_passes();

}  // namespace zeno
