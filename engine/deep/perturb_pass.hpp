#pragma once
// One pass of a deep pixel (perturb.hpp gives the operations and their
// order). Shared by the plain loop, the distance estimate and the fast path's
// careful passes, so that they all take exactly the same steps.

#include <cmath>
#include <cstdint>

#include "engine/deep/reference.hpp"

namespace zeno {

// The escape threshold for |z|^2, held as a binary32 value.
inline constexpr float deep_escape_threshold = 1000000.0f;

// The scale 2^S at which delta is carried (ReferenceOrbit::scale), and back.
struct DeepScale {
  long double up = 1.0L;    // 2^S
  long double down = 1.0L;  // 2^-S
};

inline DeepScale scale_of(const ReferenceOrbit& orbit) {
  return DeepScale{ldexpl(1.0L, orbit.scale), ldexpl(1.0L, -orbit.scale)};
}

// Where a deep pixel stands: z = point[m] + delta with delta = (wr, wi) 2^-S;
// (x, y) is z itself as the last pass computed it.
struct DeepOrbitState {
  int64_t m = 1;
  long double wr = 0.0L;
  long double wi = 0.0L;
  long double x = 0.0L;
  long double y = 0.0L;
};

// The start: m = 1 and delta = dc, carried as dc 2^S (exact).
inline DeepOrbitState start_state(const DeepScale& k, long double dc_re, long double dc_im) {
  DeepOrbitState s;
  s.wr = dc_re * k.up;
  s.wi = dc_im * k.up;
  return s;
}

// delta <- z and m <- 0: the pixel continues against the reference's start.
inline void rebase(const DeepScale& k, DeepOrbitState& s) {
  s.wr = s.x * k.up;
  s.wi = s.y * k.up;
  s.m = 0;
}

// Before a pass: at the reference's last point, continue by its period or
// rebase onto its start.
inline void continue_reference(const ReferenceOrbit& orbit, const DeepScale& k, DeepOrbitState& s) {
  if (s.m == orbit.last()) {
    if (orbit.period != 0) {
      s.m -= orbit.period;
    } else {
      rebase(k, s);
    }
  }
}

// The rest of a pass once delta' 2^S = (wr, wi) is known and m advanced: z,
// the escape test and the rebase test. True when z escaped, with modulus2 =
// x*x + y*y.
inline bool finish_pass(const ReferenceOrbit& orbit, const DeepScale& k, DeepOrbitState& s, long double wr,
                        long double wi, long double& modulus2) {
  const ReferencePoint& z_ref = orbit.point[static_cast<size_t>(s.m)];
  const long double a = wr * k.down;
  const long double b = wi * k.down;
  s.x = z_ref.x() + a;
  s.y = z_ref.y() + b;
  s.wr = wr;
  s.wi = wi;
  const long double xx = s.x * s.x;
  const long double yy = s.y * s.y;
  modulus2 = xx + yy;
  if (modulus2 > static_cast<long double>(deep_escape_threshold)) return true;
  if (fabsl(s.x) + fabsl(s.y) < fabsl(a) + fabsl(b)) rebase(k, s);
  return false;
}

// One pass; (ps, qs) = dc 2^S. True when z escaped, with modulus2 = x*x + y*y.
inline bool deep_pass(const ReferenceOrbit& orbit, const DeepScale& k, DeepOrbitState& s, long double ps,
                      long double qs, long double& modulus2) {
  continue_reference(orbit, k, s);
  const ReferencePoint& z_ref = orbit.point[static_cast<size_t>(s.m)];
  const long double u = z_ref.twice_x + s.wr * k.down;
  const long double v = z_ref.twice_y + s.wi * k.down;
  const long double wr = (u * s.wr - v * s.wi) + ps;
  const long double wi = (u * s.wi + v * s.wr) + qs;
  ++s.m;
  return finish_pass(orbit, k, s, wr, wi, modulus2);
}

}  // namespace zeno
