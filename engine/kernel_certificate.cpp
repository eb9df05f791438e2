#include "engine/kernel_certificate.hpp"

#include <cmath>

#include "engine/kernel.hpp"

namespace zeno {

namespace {

// Unit roundoff of x87 extended precision, round to nearest: an operation
// whose exact result v lies in the normal range returns v(1 + d), |d| <= u.
constexpr long double unit_roundoff = 0x1p-64L;

// One pass at |z| <= R moves z^2 + c by at most
//   5.01 u R^2 + u (|c_re| + |c_im|)  (+ underflow, below 2^-16442),
// which 6u (R^2 + |c_re| + |c_im|) + underflow_slack covers (docs/engine.md).
constexpr long double pass_error_factor = 6.0L * unit_roundoff;
constexpr long double underflow_slack = 0x1p-16000L;

// Every disk must lie inside |z| <= 4, where the escape test cannot pass.
constexpr long double largest_modulus = 4.0L;

// An expression of at most 254 operations on non-negative terms, evaluated
// in round to nearest, is at least (1 - u)^254 times its exact value;
// multiplying by this factor (and rounding once more) gives a value at
// least the exact one: an upward-rounded bound.
constexpr long double raise_factor = 1.0L + 0x1p-56L;

long double raised(long double v) { return v * raise_factor; }


Iterate iterate_at(long double x, long double y) { return Iterate{x, y, x * x, y * y}; }

// A complex number for the estimates below (plain arithmetic, none of the
// library's special-case handling: every value here is finite and small).
struct Complex {
  long double re = 0.0L;
  long double im = 0.0L;
};

Complex times(const Complex& a, const Complex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex divided(const Complex& a, const Complex& b) {
  const long double n = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n};
}

long double magnitude(const Complex& a) { return sqrtl(a.re * a.re + a.im * a.im); }

// The orbit of c from z for p passes: where it ends and the product of the
// 2 m_j along the way (the derivative of p passes), without rigour. False
// when it leaves |z| <= 4.
bool run_with_derivative(const Iterate& z, double cr, double ci, int32_t p, Iterate& end, Complex& derivative) {
  Iterate m = z;
  Complex d{1.0L, 0.0L};
  for (int32_t j = 0; j < p; ++j) {
    m = iterate_at(m.x, m.y);  // the squares again: only x and y are carried
    if (!(squared_modulus(m) <= largest_modulus * largest_modulus)) return false;
    d = times(d, Complex{2.0L * m.x, 2.0L * m.y});
    iteration_step(m, cr, ci);
  }
  end = m;
  derivative = d;
  return true;
}

// One Newton step towards the fixed point of p passes near `at`, from the
// end and derivative of p passes from it.
Iterate newton_step(const Iterate& at, const Iterate& end, const Complex& derivative) {
  const Complex miss{end.x - at.x, end.y - at.y};
  const Complex move = divided(miss, Complex{derivative.re - 1.0L, derivative.im});
  return iterate_at(at.x - move.re, at.y - move.im);
}

}  // namespace

OrbitCertificate certify_bounded_orbit(long double x, long double y, double c_re, double c_im,
                                       const CertificateSearch& search) {
  OrbitCertificate out;
  const double cr = c_re;
  const double ci = c_im;
  const long double c_norm = raised(fabsl(cr) + fabsl(ci));  // >= |c_re| + |c_im|
  const Iterate orbit = iterate_at(x, y);

  // Without rigour, first: the period (the given one, or the first pass that
  // comes back near z_n), with the derivative of the passes so far...
  Iterate m = orbit;
  Complex derivative{1.0L, 0.0L};
  int32_t period = 0;
  const int32_t longest = search.period > 0 ? search.period
                                            : (search.lag < certificate_longest_period ? search.lag
                                                                                       : certificate_longest_period);
  const long double reach = 2.0L * search.near;
  for (int32_t j = 1; j <= longest; ++j) {
    m = iterate_at(m.x, m.y);  // the squares again: only x and y are carried
    if (!(squared_modulus(m) <= largest_modulus * largest_modulus)) return out;
    derivative = times(derivative, Complex{2.0L * m.x, 2.0L * m.y});
    iteration_step(m, cr, ci);
    if (search.period > 0 ? j == search.period
                          : fabsl(m.x - orbit.x) <= reach && fabsl(m.y - orbit.y) <= reach) {
      period = j;
      break;
    }
  }
  out.period = period;
  if (period == 0) return out;

  // ...then the point of the attracting cycle near z_n, by two steps of
  // Newton's method on F^p(z) = z. The disk is centred there, so that it
  // need only be a little larger than the distance of z_n from the cycle,
  // however slowly the orbit winds in.
  Iterate centre = newton_step(orbit, m, derivative);
  Iterate end;
  if (!run_with_derivative(centre, cr, ci, period, end, derivative)) return out;
  centre = newton_step(centre, end, derivative);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return out;
  out.gain = magnitude(derivative);
  if (!(out.gain < 1.0L)) return out;

  // The radius: the disk must hold z_n, and p passes must bring it back
  // inside itself, which takes about rounding / (1 - gain) around a centre
  // that Newton's method has put on the cycle.
  const long double ox = fabsl(orbit.x - centre.x);
  const long double oy = fabsl(orbit.y - centre.y);
  const long double holds = raised(sqrtl(ox * ox + oy * oy));  // >= |z_n - m_0|
  const long double rounding = 2.0L * pass_error_factor * (largest_modulus * largest_modulus + c_norm) * period;
  long double r0 = 4.0L * (rounding + underflow_slack) / (1.0L - out.gain);
  if (r0 < holds * (1.0L + 0x1p-20L)) r0 = holds * (1.0L + 0x1p-20L);
  out.radius = r0;

  // The proof. D_0 = disk(m_0, r0) with m_0 the centre; m_{j+1} is the x87
  // pass of m_j; r_{j+1} bounds how far the pass can take any point of D_j
  // from m_{j+1}:
  //   |F(z) - F(m)| <= |z^2 - m^2| + 2 e = |z - m| |z + m| + 2 e
  //                 <= r (2|m| + r) + 2 e,
  // e the rounding bound of one pass over D_j. Every bound is raised.
  m = centre;
  long double r = r0;
  for (int32_t j = 0; j < period; ++j) {
    m = iterate_at(m.x, m.y);  // the squares again: only x and y are carried
    const long double modulus = raised(sqrtl(squared_modulus(m)));  // >= |m_j|
    const long double extent = raised(modulus + r);                  // >= |m_j| + r_j >= |z| on D_j
    if (!(extent <= largest_modulus)) return out;
    r = raised(2.0L * modulus * r + r * r +
               2.0L * (pass_error_factor * (extent * extent + c_norm) + underflow_slack));
    iteration_step(m, cr, ci);
  }
  // D_p inside D_0 (|m_p - m_0| + r_p <= r0), and z_n inside D_0.
  const long double dx = fabsl(m.x - centre.x);
  const long double dy = fabsl(m.y - centre.y);
  const long double distance = raised(sqrtl(dx * dx + dy * dy));
  out.bounded = raised(distance + r) <= r0 && holds <= r0;
  return out;
}

}  // namespace zeno
