#include "engine/deep/reference.hpp"

#include <algorithm>
#include <cmath>

#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"
#include "engine/fpu.hpp"

namespace zeno {

namespace {

// Squared modulus beyond which the stored orbit ends, as the kernel's test.
constexpr long double escape_threshold = 1000000.0L;
// Passes between two looks at the cancellation flag.
constexpr int32_t passes_between_looks = 4096;

ReferencePoint rounded(mpfr_srcptr x, mpfr_srcptr y) {
  return ReferencePoint{mpfr_get_ld(x, MPFR_RNDN), mpfr_get_ld(y, MPFR_RNDN)};
}

// Appends the point and its quiet bound.
void append(ReferenceOrbit& orbit, ReferencePoint r) {
  orbit.point.push_back(r);
  orbit.quiet.push_back(quiet_bound(r.x, r.y));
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
float quiet_bound(long double x, long double y) {
  const long double s = fabsl(x) + fabsl(y);
  const long double k = std::min(0.49L * s, 997.0L - s);
  if (!(k > 0.0L)) return -1.0f;
  float f = static_cast<float>(k);
  if (static_cast<long double>(f) > k) f = std::nextafter(f, 0.0f);
  return f;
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
    if (r.x * r.x + r.y * r.y > escape_threshold) {
      orbit.escaped = true;
      break;
    }
    if (mpfr_equal_p(x, saved_x) && mpfr_equal_p(y, saved_y)) {
      orbit.period = k - saved_at;
      break;
    }
    if (k == 2 * saved_at) {
      mpfr_set(saved_x, x, MPFR_RNDN);
      mpfr_set(saved_y, y, MPFR_RNDN);
      saved_at = k;
    }
  }
  return true;
}

}  // namespace zeno
