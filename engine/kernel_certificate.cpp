#include "engine/kernel_certificate.hpp"

#include <cmath>

#include "engine/kernel.hpp"

namespace zeno {

namespace {

// The bounds of the proof are carried in binary64, beside the x87 passes
// (whose centres stay in extended precision). Every bound is an expression
// of a few operations on non-negative terms, each rounded to nearest
// (relative error at most 2^-53, or 2^-1075 absolute where a result
// underflows); adding `tiny` and multiplying by `raise` once more makes it
// at least the exact value (docs/engine.md).
constexpr double raise = 1.0 + 0x1p-48;
constexpr double tiny = 0x1p-1000;

// One x87 pass at |z| <= R moves z^2 + c by at most
//   5.01 u R^2 + u (|c_re| + |c_im|)  (+ underflow, below 2^-16442),
// u = 2^-64, which 6u (R^2 + |c_re| + |c_im|) + tiny covers.
constexpr double pass_error_factor = 6.0 * 0x1p-64;

// Every disk must lie inside |z| <= 4, where the escape test cannot pass.
constexpr double largest_modulus = 4.0;

// The gain of p passes from z_n, above which estimate_cycle() takes no
// Newton steps: the cycle near z_n repels (or z_n is far from any cycle).
constexpr double hopeless_gain = 1.25;

// The rounding bound 6u (4^2 + |c_re| + |c_im|) of one pass inside |z| <= 4,
// `c_norm` standing for |c_re| + |c_im| (not raised: the model's use).
double pass_rounding(double c_norm) { return pass_error_factor * (largest_modulus * largest_modulus + c_norm); }

// At least the square root of the exact sum of squares that `s` stands
// for: a sum formed in extended and rounded to binary64, or formed from
// parts rounded to binary64 (each off by at most 2^-53 relative, or
// 2^-1075 below the normal range).
double raised_sqrt(double s) { return std::sqrt(s * raise + tiny) * raise; }

Iterate iterate_at(long double x, long double y) { return Iterate{x, y, x * x, y * y}; }

// A complex number for the estimates (binary64; none of the library's
// special-case handling: a value that overflows shows as not finite).
struct Complex {
  double re = 0.0;
  double im = 0.0;
};

Complex times(const Complex& a, const Complex& b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

Complex divided(const Complex& a, const Complex& b) {
  const double n = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n};
}

// 2 m, the derivative of a pass at m.
Complex doubled(double x, double y) { return {2.0 * x, 2.0 * y}; }

// One Newton step towards the fixed point of p passes near `at`, from the
// end and the derivative of p passes from it.
Iterate newton_step(const Iterate& at, const Iterate& end, const Complex& derivative) {
  const Complex miss{static_cast<double>(end.x - at.x), static_cast<double>(end.y - at.y)};
  const Complex move = divided(miss, Complex{derivative.re - 1.0, derivative.im});
  return iterate_at(at.x - static_cast<long double>(move.re), at.y - static_cast<long double>(move.im));
}

// The second-order model of p passes of a disk of radius r around a point
// of the cycle: the radius after p passes is about A r + B r^2 + E (the
// proof's recurrence r' = 2|m| r + r^2 + 2e, expanded in r).
struct Model {
  double a = 1.0;
  double b = 0.0;
  double e = 0.0;
};

// The orbit of c from z for p passes, without rigour: where it ends, the
// derivative of the p passes and the model along the way. False when it
// leaves |z| <= 4.
bool run_with_model(const Iterate& z, double c_re, double c_im, int32_t p, Iterate& end, Complex& derivative,
                    Model& model) {
  const double c_norm = std::fabs(c_re) + std::fabs(c_im);
  Iterate m = z;
  double mx = static_cast<double>(m.x);  // m in binary64, for everything but the pass
  double my = static_cast<double>(m.y);
  Complex d{1.0, 0.0};
  Model s;
  for (int32_t j = 0; j < p; ++j) {
    const double modulus2 = mx * mx + my * my;
    if (!(modulus2 <= largest_modulus * largest_modulus)) return false;
    const double twice = 2.0 * std::sqrt(modulus2);
    d = times(d, doubled(mx, my));
    s.b = twice * s.b + s.a * s.a;
    s.a = twice * s.a;
    s.e = twice * s.e + 2.0 * pass_rounding(c_norm);
    iteration_step(m, c_re, c_im);
    mx = static_cast<double>(m.x);
    my = static_cast<double>(m.y);
  }
  end = m;
  derivative = d;
  model = s;
  return true;
}

}  // namespace

CycleEstimate estimate_cycle(long double x, long double y, double c_re, double c_im, const CertificateSearch& search) {
  CycleEstimate out;
  const Iterate orbit = iterate_at(x, y);

  // The period (the given one, or the first pass that comes back near z_n),
  // with the derivative of the passes so far...
  Iterate m = orbit;
  Complex derivative{1.0, 0.0};
  int32_t period = 0;
  const int32_t longest = search.period > 0 ? search.period
                                            : (search.lag < certificate_longest_period ? search.lag
                                                                                       : certificate_longest_period);
  // The return test in binary64, beside the x87 passes: it only proposes a
  // period. Eight times the register loop's distance, so that the first
  // round of the cycle is usually found, not a later one that happened to
  // come back closer.
  const double reach = static_cast<double>(8.0L * search.near);
  const double orbit_x = static_cast<double>(orbit.x);
  const double orbit_y = static_cast<double>(orbit.y);
  double mx = orbit_x;  // m in binary64, for everything but the pass
  double my = orbit_y;
  for (int32_t j = 1; j <= longest; ++j) {
    if (!(mx * mx + my * my <= largest_modulus * largest_modulus)) return out;
    derivative = times(derivative, doubled(mx, my));
    iteration_step(m, c_re, c_im);
    mx = static_cast<double>(m.x);
    my = static_cast<double>(m.y);
    if (search.period > 0 ? j == search.period
                          : std::fabs(mx - orbit_x) <= reach && std::fabs(my - orbit_y) <= reach) {
      period = j;
      break;
    }
  }
  // A cycle this far from attracting near z_n is not worth the Newton steps.
  if (period == 0 || !(std::hypot(derivative.re, derivative.im) < hopeless_gain)) return out;

  // ...then the point of the attracting cycle near z_n, by two steps of
  // Newton's method on F^p(z) = z. A disk centred there need only be a
  // little larger than the distance of z_n from the cycle, however slowly
  // the orbit winds in.
  Iterate centre = newton_step(orbit, m, derivative);
  Iterate end;
  Model model;
  if (!run_with_model(centre, c_re, c_im, period, end, derivative, model)) return out;
  centre = newton_step(centre, end, derivative);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return out;
  out.period = period;
  out.centre_x = centre.x;
  out.centre_y = centre.y;
  out.gain = std::hypot(derivative.re, derivative.im);

  // The radii r with A r + B r^2 + E <= r.
  const double slack = 1.0 - model.a;
  const double disc = slack * slack - 4.0 * model.b * model.e;
  if (out.gain < 1.0 && slack > 0.0 && disc > 0.0 && std::isfinite(disc) && model.b > 0.0) {
    const double big = slack + std::sqrt(disc);
    out.floor = 2.0 * model.e / big;
    out.reach = big / (2.0 * model.b);
  }
  return out;
}

double distance_from_centre(long double x, long double y, long double centre_x, long double centre_y) {
  const long double dx = x - centre_x;
  const long double dy = y - centre_y;
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

double disk_radius_for(long double x, long double y, const CycleEstimate& estimate) {
  const double holds = distance_from_centre(x, y, estimate.centre_x, estimate.centre_y) * (1.0 + 0x1p-20);
  const double least = 2.0 * estimate.floor > 0x1p-400 ? 2.0 * estimate.floor : 0x1p-400;
  return holds > least ? holds : least;
}

bool prove_disk_maps_into_itself(long double x, long double y, double c_re, double c_im, int32_t period,
                                 long double centre_x, long double centre_y, double r0, CycleEstimate* refine) {
  if (period <= 0 || !(r0 > 0.0)) return false;
  Complex derivative{1.0, 0.0};
  // z_n lies in D_0.
  const long double hx = x - centre_x;
  const long double hy = y - centre_y;
  bool proven = raised_sqrt(static_cast<double>(hx * hx + hy * hy)) <= r0;

  // D_0 = disk(m_0, r0) with m_0 the centre; m_{j+1} is the x87 pass of m_j;
  // r_{j+1} bounds how far the pass can take any point of D_j from m_{j+1}:
  //   |F(z) - F(m)| <= |z^2 - m^2| + 2 e = |z - m| |z + m| + 2 e
  //                 <= r (2|m| + r) + 2 e,
  // e the rounding bound of one pass over D_j. Every bound is raised.
  // Every disk lies inside |z| <= 4 (checked below), so one rounding bound
  // serves every pass: e >= 6u (4^2 + |c_re| + |c_im|) + 2^-16000.
  const double c_norm = (std::fabs(c_re) + std::fabs(c_im)) * raise;  // >= |c_re| + |c_im|
  const double twice_e = (2.0 * (pass_rounding(c_norm) + tiny) + tiny) * raise;
  Iterate m = iterate_at(centre_x, centre_y);
  double r = r0;
  double mx = static_cast<double>(m.x);  // m_j rounded to binary64
  double my = static_cast<double>(m.y);
  for (int32_t j = 0; j < period; ++j) {
    const double modulus2 = mx * mx + my * my;
    const double modulus = raised_sqrt(modulus2);  // >= |m_j|
    const double extent = (modulus + r) * raise;                       // >= |m_j| + r_j >= |z| on D_j
    if (!(extent <= largest_modulus)) {
      if (refine == nullptr || !(modulus2 <= largest_modulus * largest_modulus)) return false;
      proven = false;
    }
    r = ((2.0 * modulus + r) * r + twice_e) * raise;  // r (2|m| + r) + 2e, three roundings and the raise
    if (refine != nullptr) derivative = times(derivative, doubled(mx, my));
    iteration_step(m, c_re, c_im);
    mx = static_cast<double>(m.x);
    my = static_cast<double>(m.y);
  }
  // D_p inside D_0: |m_p - m_0| + r_p <= r0.
  const long double dx = m.x - centre_x;
  const long double dy = m.y - centre_y;
  proven = proven && (raised_sqrt(static_cast<double>(dx * dx + dy * dy)) + r) * raise <= r0;
  if (!proven && refine != nullptr) {
    const Iterate better = newton_step(iterate_at(centre_x, centre_y), m, derivative);
    if (std::isfinite(better.x) && std::isfinite(better.y)) {
      refine->centre_x = better.x;
      refine->centre_y = better.y;
      refine->gain = std::hypot(derivative.re, derivative.im);
      // What the radius really grew to says how strong the square terms
      // are: the reach, from this cycle point's gain and the growth seen
      // (the first model leaves out higher orders and may have been taken
      // far from the cycle).
      const double square_terms = (r - refine->gain * r0) / (r0 * r0);
      if (refine->gain < 1.0 && square_terms > 0.0 && std::isfinite(square_terms))
        refine->reach = (1.0 - refine->gain) / square_terms;
    }
  }
  return proven;
}

OrbitCertificate certify_bounded_orbit(long double x, long double y, double c_re, double c_im,
                                       const CertificateSearch& search) {
  OrbitCertificate out;
  out.estimate = estimate_cycle(x, y, c_re, c_im, search);
  const CycleEstimate& e = out.estimate;
  if (e.period == 0 || !(e.gain < 1.0)) return out;
  out.bounded = prove_disk_maps_into_itself(x, y, c_re, c_im, e.period, e.centre_x, e.centre_y,
                                            disk_radius_for(x, y, e));
  return out;
}

}  // namespace zeno
