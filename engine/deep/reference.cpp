#include "engine/deep/reference.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"
#include "engine/fpu.hpp"

namespace zeno {

namespace {

// Squared modulus beyond which the stored orbit ends, as the kernel's test.
constexpr long double escape_threshold = 1000000.0L;
// Passes between two looks at the cancellation flag.
constexpr int32_t passes_between_looks = 4096;
// A periodic orbit is stored over at least this many points.
constexpr size_t periodic_points = 4096;

// The point rounded to nearest extended, and doubled (exactly).
ReferencePoint rounded(mpfr_srcptr x, mpfr_srcptr y) {
  return ReferencePoint{2.0L * mpfr_get_ld(x, MPFR_RNDN), 2.0L * mpfr_get_ld(y, MPFR_RNDN)};
}

// Appends the point and its quiet bound.
void append(ReferenceOrbit& orbit, ReferencePoint r) {
  orbit.point.push_back(r);
  orbit.quiet.push_back(quiet_bound(r.x(), r.y()));
}

// Bounds computed in round to nearest and then moved by a relative 2^-56
// upwards (raised) or downwards (lowered): an expression of at most a dozen
// operations on non-negative terms has a relative error below 2^-60, so the
// moved value lies on the right side of the exact one.
constexpr long double bound_margin = 0x1p-56L;
long double raised(long double v) { return v * (1.0L + bound_margin); }
long double lowered(long double v) { return v * (1.0L - bound_margin); }

// The relative and absolute slack of one pass's bound on |delta'| (see
// compute_block_bounds): (1 + 2^-64)^4 < 1 + 2^-60, and underflow below the
// normal range adds at most a few times 2^-16445.
constexpr long double pass_growth = 1.0L + 0x1p-60L;
constexpr long double pass_underflow = 0x1p-16000L;

// The largest binary32 value at most v (v >= 0), or 0.
float rounded_down(long double v) {
  float f = static_cast<float>(v);
  if (static_cast<long double>(f) > v) f = std::nextafter(f, 0.0f);
  return f;
}

}  // namespace

// With A = |X'| + |Y'| of the point and d = |a'| + |b'| (rounded, so the
// exact sum is at most d (1 + 2^-64)), every rounding below a relative
// 2^-64:
// - rebase needs fl(|x| + |y|) < d, and fl(|x| + |y|) >= (A - d (1 + 2^-64))
//   (1 - 2^-63), which is above d once A >= 2.01 d;
// - escape needs x*x + y*y > 10^6 (rounded), which is impossible while
//   |x| + |y| <= (A + d) (1 + 2^-63) < 999, so once A + d <= 998.
// s = fl(|X'| + |Y'|) lies within A (1 +- 2^-64): d <= 0.49 s gives the
// first and d <= 997 - s the second with room to spare. The bound is rounded
// down to a binary32 value, which the fast path loads with one micro-op.
//
// The bound is also used with d the exact |a'| + |b'| (the block bounds give
// that): fl(|a'| + |b'|) is then at most d (1 + 2^-64), still far below the
// 0.51 s that fl(|x| + |y|) keeps.
float quiet_bound(long double x, long double y) {
  const long double s = fabsl(x) + fabsl(y);
  const long double k = std::min(0.49L * s, 997.0L - s);
  if (!(k > 0.0L)) return -1.0f;
  return rounded_down(k);
}

// The block bounds (docs/deep.md, "Block bounds"). For a pass from point k
// with |delta| = d (|re| + |im|, exact) and an offset with |dc| <= e, every
// operation rounded to nearest:
//   |u| + |v|     <= (A_k + d) (1 + 2^-64),   A_k = |2X_k| + |2Y_k|,
//   |a'| + |b'|   <= (1 + 2^-64)^3 (|u| + |v|) d + (1 + 2^-64) e + underflow
//                 <= g_k(d) = pass_growth ((A_k + d) d + e) + pass_underflow,
// increasing in d. R_0 = infinity, R_n[k] = the largest d found with
// g_k(d) <= min(quiet[k + 1], R_{n-1}[k + 1]): from |delta| <= R_n[k] the
// next n passes each arrive quiet. The block bound is R_B[k] lowered below
// fl(|re| + |im|) <= d (1 + 2^-64), rounded down to binary32.
void compute_block_bounds(ReferenceOrbit& orbit, long double offset_bound) {
  const size_t n = orbit.point.size();
  orbit.offset_bound = offset_bound;
  // R_n, rounded down to binary32 level by level (a smaller bound is still a
  // bound); R_0 is infinite.
  std::vector<float>& r = orbit.block_quiet;
  r.assign(n, std::numeric_limits<float>::infinity());
  const long double fixed = raised(pass_growth * offset_bound + pass_underflow);  // >= g_k(0)
  for (int32_t level = 1; level <= deep_block_passes; ++level) {
    // The block's start, where fl(|re| + |im|) >= d (1 - 2^-64) is compared
    // with the bound: lowered by 2^-62 so that the exact d is within it.
    const long double last_factor = level == deep_block_passes ? 1.0L - 0x1p-62L : 1.0L;
    // In place: R_n[k] needs R_{n-1}[k + 1], not yet overwritten.
    for (size_t k = 0; k + 1 < n; ++k) {
      const long double y = std::min(orbit.quiet[k + 1], r[k + 1]);
      // g_k(d) <= y holds for d <= y' = (y - fixed) / pass_growth when also
      // d <= y' / (A + y'): then (A + d) d <= (A + y') d <= y'.
      const long double room = lowered(lowered(y) - fixed);
      if (!(room > 0.0L)) {
        r[k] = -1.0f;
        continue;
      }
      const long double yy = lowered(room / pass_growth);
      const ReferencePoint& z = orbit.point[k];
      const long double a = raised(fabsl(z.twice_x) + fabsl(z.twice_y));
      r[k] = rounded_down(lowered(std::min(yy, yy / raised(a + yy)) * last_factor));
    }
    r[n - 1] = -1.0f;  // a block never makes a pass from the last point
  }
}

bool compute_reference(const DeepView& view, int32_t iteration_limit, ReferenceOrbit& orbit,
                       const std::atomic<bool>* cancel) {
  // The stored points and their bounds are rounded and compared in extended.
  keep_extended_precision();
  const auto bits = static_cast<mpfr_prec_t>(view.precision);
  MpfrValue cx(bits), cy(bits), x(bits), y(bits), xx(bits), yy(bits), xy(bits), saved_x(bits), saved_y(bits);
  set_decimal(cx, view.source.center_x);
  set_decimal(cy, view.source.center_y);

  orbit = ReferenceOrbit{};
  orbit.precision = view.precision;
  orbit.scale = view.scale;
  const auto expected = static_cast<size_t>(std::min<int64_t>(int64_t{iteration_limit} + 2, 1 << 16));
  orbit.point.reserve(expected);
  orbit.quiet.reserve(expected);
  append(orbit, ReferencePoint{});
  mpfr_set(x, cx, MPFR_RNDN);
  mpfr_set(y, cy, MPFR_RNDN);
  append(orbit, rounded(x, y));

  // Exact repeats of the MPFR orbit (Brent): the iterate saved at index 1,
  // 2, 4, 8, ... is compared with every later one. An exact repeat makes the
  // rest of the orbit a copy of what came since the saved iterate.
  mpfr_set(saved_x, x, MPFR_RNDN);
  mpfr_set(saved_y, y, MPFR_RNDN);
  int64_t saved_at = 1;

  for (int32_t pass = 1; pass <= iteration_limit; ++pass) {
    if (pass % passes_between_looks == 0 && cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      return false;
    }
    mpfr_mul(xy, x, y, MPFR_RNDN);
    mpfr_sqr(xx, x, MPFR_RNDN);
    mpfr_sqr(yy, y, MPFR_RNDN);
    mpfr_sub(x, xx, yy, MPFR_RNDN);
    mpfr_add(x, x, cx, MPFR_RNDN);
    mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
    mpfr_add(y, xy, cy, MPFR_RNDN);
    const ReferencePoint r = rounded(x, y);
    append(orbit, r);
    const int64_t k = orbit.last();
    const long double rx = r.x();
    const long double ry = r.y();
    if (rx * rx + ry * ry > escape_threshold) {
      orbit.escaped = true;
      break;
    }
    if (mpfr_equal_p(x, saved_x) && mpfr_equal_p(y, saved_y)) {
      orbit.period = k - saved_at;
      orbit.cycle_start = saved_at;
      // The cycle over several periods: copies, bit for bit.
      while (orbit.point.size() < periodic_points) {
        const auto from = orbit.point.size() - static_cast<size_t>(orbit.period);
        orbit.point.push_back(orbit.point[from]);
        orbit.quiet.push_back(orbit.quiet[from]);
      }
      break;
    }
    if (k == 2 * saved_at) {
      mpfr_set(saved_x, x, MPFR_RNDN);
      mpfr_set(saved_y, y, MPFR_RNDN);
      saved_at = k;
    }
  }
  if (orbit.scale == 0) {
    long double largest_re = 0.0L;
    long double largest_im = 0.0L;
    for (const long double d : view.dc_re) largest_re = std::max(largest_re, fabsl(d));
    for (const long double d : view.dc_im) largest_im = std::max(largest_im, fabsl(d));
    compute_block_bounds(orbit, raised(largest_re + largest_im));
  }
  return true;
}

}  // namespace zeno
