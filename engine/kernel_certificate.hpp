#pragma once
// A proof that an orbit never escapes, for orbits that settle on an
// attracting cycle without repeating bit for bit.
//
// Two steps. estimate_cycle() looks, without rigour, for a period p and the
// point of the attracting cycle near an iterate z_n (Newton's method), and
// for how large a disk around that point a proof could take.
// prove_disk_maps_into_itself() then checks, with every x87 rounding
// accounted for, that p passes of the kernel map every point of a disk D
// holding z_n back into D, and that every disk on the way lies far inside
// the escape threshold. Then no later iterate of the real orbit escapes, and
// the point's result is what running to the limit gives. The argument with
// its error bounds is in docs/engine.md. A point is proven or not; nothing
// is guessed. The plain reference loop never uses this.

#include <cstdint>

namespace zeno {

// Longest period estimate_cycle() looks for.
inline constexpr int32_t certificate_longest_period = 4096;

// Where to look for the period: `period` when it is known; otherwise the
// first pass, among the first `lag` (at most certificate_longest_period),
// that comes back within 8 * `near` (in each part) of z_n.
struct CertificateSearch {
  int32_t period = 0;
  int32_t lag = 0;
  long double near = 0.0L;
};

// What estimate_cycle() found. No part of it is a proof.
struct CycleEstimate {
  int32_t period = 0;           // 0: no period found (or the orbit left |z| <= 4)
  long double centre_x = 0.0L;  // the point of the cycle near z_n, by two Newton steps
  long double centre_y = 0.0L;
  double gain = 0.0;            // |derivative of p passes| there: below 1 for an attracting cycle
  // Radii of disks around the centre that p passes should map into
  // themselves, from a second-order model of the passes and their rounding:
  // the smallest (the rounding's floor) and the largest (beyond it the
  // square terms win). reach = 0 when the model has no such radius.
  double floor = 0.0;
  double reach = 0.0;
};

// Looks for a period of the orbit of c through the iterate (x, y) and the
// attracting cycle near it. Costs about 2p passes of arithmetic.
CycleEstimate estimate_cycle(long double x, long double y, double c_re, double c_im, const CertificateSearch& search);

// The proof: true when the disk of radius r0 around (centre_x, centre_y)
// holds (x, y), every disk of p passes from it lies inside |z| <= 4 and p
// passes bring it back inside itself, all with raised bounds over the x87
// passes. Costs about p passes.
// When `refine` is given (the estimate the centre came from), a proof that
// fails moves its centre one Newton step closer to the cycle, from the
// same passes.
bool prove_disk_maps_into_itself(long double x, long double y, double c_re, double c_im, int32_t period,
                                 long double centre_x, long double centre_y, double r0,
                                 CycleEstimate* refine = nullptr);

// The radius to try around the estimate's centre for the iterate (x, y):
// a little more than the distance of (x, y) from the centre, and no less
// than twice the rounding floor.
double disk_radius_for(long double x, long double y, const CycleEstimate& estimate);

// The distance of (x, y) from the centre, without rigour (for scheduling).
double distance_from_centre(long double x, long double y, long double centre_x, long double centre_y);

struct OrbitCertificate {
  bool bounded = false;  // proven: no iterate from z_n on escapes
  CycleEstimate estimate;
};

// Both steps at once: tries to prove that the orbit of c through the
// iterate (x, y) stays inside |z| <= 4 forever.
OrbitCertificate certify_bounded_orbit(long double x, long double y, double c_re, double c_im,
                                       const CertificateSearch& search);

}  // namespace zeno
