#pragma once
// A proof that an orbit never escapes, for orbits that settle on an
// attracting cycle without repeating bit for bit.
//
// Given an iterate z_n of the x87 orbit of c, certify_bounded_orbit() looks
// for a period p and a disk D holding z_n (centred on the point of the
// attracting cycle near z_n, found by Newton's method) such that p passes of
// the kernel, with every x87 rounding accounted for, map every point of D
// back into D, and every disk on the way lies far inside the escape
// threshold. Then no later iterate of the real orbit escapes, and the
// point's result is what running to the limit gives. The argument with its error bounds is in
// docs/engine.md. A point is certified or not; nothing is guessed. The plain
// reference loop never uses this.

#include <cstdint>

namespace zeno {

// Longest period certify_bounded_orbit() tries.
inline constexpr int32_t certificate_longest_period = 4096;

struct OrbitCertificate {
  bool bounded = false;     // proven: no iterate from z_n on escapes
  int32_t period = 0;       // the period p tried (0: none found)
  long double gain = 0.0L;  // about how much p passes shrink a small disk near the cycle
  long double radius = 0;   // the radius of D
};

// Where to look for the period: `period` when it is known; otherwise the
// first pass, among the first `lag` (at most certificate_longest_period),
// that comes back within 2 * `near` (in each part) of z_n.
struct CertificateSearch {
  int32_t period = 0;
  int32_t lag = 0;
  long double near = 0.0L;
};

// Tries to prove that the orbit of c through the iterate (x, y) stays inside
// |z| <= 4 forever. Costs about 3p passes of arithmetic.
OrbitCertificate certify_bounded_orbit(long double x, long double y, double c_re, double c_im,
                                       const CertificateSearch& search);

}  // namespace zeno
