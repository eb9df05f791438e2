#pragma once
// The reference orbit of a deep view: the orbit of 0 under z -> z^2 + C at
// the view centre C, iterated in MPFR at the view's precision and stored
// rounded to extended.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/deep/deep_view.hpp"

namespace zeno {

// A stored point Z = X + iY, held doubled: twice_x = 2X, twice_y = 2Y
// (exact, so X = twice_x / 2 exactly too). A pass adds 2Z to delta first,
// and the fast path loads 2Z with no addition of its own.
struct ReferencePoint {
  long double twice_x = 0.0L;
  long double twice_y = 0.0L;
  long double x() const { return 0.5L * twice_x; }
  long double y() const { return 0.5L * twice_y; }
};

// Passes of one block of the fast path: a pixel whose |delta| is within the
// block bound of its reference point runs this many passes without looking
// at the escape and rebase tests. Even, as the fast path's loops take two
// passes at a time.
inline constexpr int32_t deep_block_passes = 8;

// point[0] = 0, point[1] = C, point[k + 1] = point[k]^2 + C: point[k + 1] is
// the standard kernel's iterate z_k of C (z_0 = C). The orbit is computed
// until its stored iterate has x*x + y*y > 10^6 (in extended, that iterate
// included), or for the iteration limit's passes, or until the MPFR orbit
// repeats exactly.
struct ReferenceOrbit {
  std::vector<ReferencePoint> point;
  // Nonzero when the MPFR orbit came back exactly to an earlier value: the
  // orbit continues past the last point as point[k] = point[k - period].
  // From cycle_start on the points repeat with the period; a short cycle is
  // stored over several periods (copies of the points, bit for bit), so that
  // the fast path seldom meets the end.
  int64_t period = 0;
  int64_t cycle_start = 0;
  // Per point: a pass that arrives at this point with |a'| + |b'| at most
  // quiet[k] can neither escape nor rebase (quiet_bound()).
  std::vector<float> quiet;
  // Per point: a pixel at this point whose |delta| (|re| + |im|, rounded) is
  // at most block_quiet[k] makes the next deep_block_passes passes without
  // escaping or rebasing, for any offset with |dc_re| + |dc_im| at most
  // offset_bound (docs/deep.md, "Block bounds"). Only for unscaled views;
  // negative where no block may start.
  std::vector<float> block_quiet;
  long double offset_bound = 0.0L;
  bool escaped = false;   // the last point lies beyond the escape radius
  int32_t scale = 0;      // the view's S: pixels carry delta as delta 2^S
  long precision = 0;     // bits of the MPFR iteration
  int64_t last() const { return static_cast<int64_t>(point.size()) - 1; }
  // The index whose point and future are those of m: for a periodic orbit,
  // m taken back into the first stored period of the cycle.
  int64_t place(int64_t m) const {
    return period != 0 && m > cycle_start ? cycle_start + (m - cycle_start) % period : m;
  }
};

// A bound K for a pass arriving at the reference point (x, y): when the exact
// d = |a'| + |b'| is at most K, that pass can neither escape (|z| stays below
// 999) nor rebase (|z| stays above d); see reference.cpp.
float quiet_bound(long double x, long double y);

// The block bounds of an unscaled orbit whose points and quiet bounds are
// stored, for offsets with |dc_re| + |dc_im| at most offset_bound.
void compute_block_bounds(ReferenceOrbit& orbit, long double offset_bound);

// Computes the reference orbit of the view for `iteration_limit` passes.
// Looks at *cancel (when given) now and then; returns false when it was set,
// with the orbit incomplete.
bool compute_reference(const DeepView& view, int32_t iteration_limit, ReferenceOrbit& orbit,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace zeno
