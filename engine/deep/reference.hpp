#pragma once
// The reference orbit of a deep view: the orbit of 0 under z -> z^2 + C at
// the view centre C, iterated in MPFR at the view's precision and stored
// rounded to extended.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/deep/deep_view.hpp"

namespace zeno {

struct ReferencePoint {
  long double x = 0.0L;
  long double y = 0.0L;
};

// point[0] = 0, point[1] = C, point[k + 1] = point[k]^2 + C: point[k + 1] is
// the standard kernel's iterate z_k of C (z_0 = C). The orbit is computed
// until its stored iterate has x*x + y*y > 10^6 (in extended, that iterate
// included), or for the iteration limit's passes, or until the MPFR orbit
// repeats exactly.
struct ReferenceOrbit {
  std::vector<ReferencePoint> point;
  // Nonzero when the MPFR orbit came back exactly to an earlier value: the
  // orbit continues past the last point as point[k] = point[k - period].
  int64_t period = 0;
  // Per point: a pass that arrives at this point with |a'| + |b'| (rounded)
  // at most quiet[k] can neither escape nor rebase (quiet_bound()).
  std::vector<float> quiet;
  bool escaped = false;   // the last point lies beyond the escape radius
  int32_t scale = 0;      // the view's S: pixels carry delta as delta 2^S
  long precision = 0;     // bits of the MPFR iteration
  int64_t last() const { return static_cast<int64_t>(point.size()) - 1; }
};

// A bound K for a pass arriving at the reference point (x, y): when
// d = |a'| + |b'| (rounded) is at most K, that pass can neither escape
// (|z| stays below 999) nor rebase (|z| stays above d); see reference.cpp.
float quiet_bound(long double x, long double y);

// Computes the reference orbit of the view for `iteration_limit` passes.
// Looks at *cancel (when given) now and then; returns false when it was set,
// with the orbit incomplete.
bool compute_reference(const DeepView& view, int32_t iteration_limit, ReferenceOrbit& orbit,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace zeno
