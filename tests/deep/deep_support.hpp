#pragma once
// Views for the deep engine's tests (and its benchmark) and the direct MPFR
// iteration they are judged against. Header only, so that every test folder
// and the benchmark can use it.

#include <cmath>
#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/deep/deep_centre.hpp"
#include "engine/deep/deep_view.hpp"
#include "engine/deep/mpfr_value.hpp"

namespace zeno::deep_test {

// A nucleus found by Newton's method in MPFR, with the base-10 logarithm of
// its minibrot's size estimate.
struct Nucleus {
  std::string x;
  std::string y;
  int32_t period = 0;
  double log10_size = 0.0;
};

// The decimal text of v with `digits` significant digits.
inline std::string decimal_text(mpfr_srcptr v, size_t digits);
// What the standard kernel's loop gives for the point c = (cr, ci), iterated
// directly in MPFR at their precision: passes from z = c until |z|^2 > 10^6,
// or the limit.
inline int32_t direct_count_at(mpfr_srcptr cr, mpfr_srcptr ci, int32_t limit);

namespace detail {

// A complex MPFR number.
struct Complex {
  explicit Complex(mpfr_prec_t bits) : re(bits), im(bits) {}
  MpfrValue re;
  MpfrValue im;
};

// The Misiurewicz point c = i; its orbit 0, i, -1 + i, -i, -1 + i, ... ends in
// a cycle of period 2 with multiplier 4 (1 + i).
inline const std::complex<long double> misiurewicz{0.0L, 1.0L};
inline const std::complex<long double> multiplier{4.0L, 4.0L};

// Newton's method for z_p(c) = 0 (z_0 = 0, z_k = z_{k-1}^2 + c) from c.
// Returns false when it did not settle within the steps allowed.
inline bool newton_nucleus(Complex& c, int32_t period, mpfr_prec_t bits) {
  Complex z(bits), d(bits), t(bits);
  MpfrValue u(bits), v(bits), w(bits);
  for (int step = 0; step < 60; ++step) {
    mpfr_set_ui(z.re, 0, MPFR_RNDN);
    mpfr_set_ui(z.im, 0, MPFR_RNDN);
    mpfr_set_ui(d.re, 0, MPFR_RNDN);
    mpfr_set_ui(d.im, 0, MPFR_RNDN);
    for (int32_t i = 0; i < period; ++i) {
      // d <- 2 z d + 1
      mpfr_mul(u, z.re, d.re, MPFR_RNDN);
      mpfr_mul(v, z.im, d.im, MPFR_RNDN);
      mpfr_sub(t.re, u, v, MPFR_RNDN);
      mpfr_mul(u, z.re, d.im, MPFR_RNDN);
      mpfr_mul(v, z.im, d.re, MPFR_RNDN);
      mpfr_add(t.im, u, v, MPFR_RNDN);
      mpfr_mul_2ui(d.re, t.re, 1, MPFR_RNDN);
      mpfr_add_ui(d.re, d.re, 1, MPFR_RNDN);
      mpfr_mul_2ui(d.im, t.im, 1, MPFR_RNDN);
      // z <- z^2 + c
      mpfr_sqr(u, z.re, MPFR_RNDN);
      mpfr_sqr(v, z.im, MPFR_RNDN);
      mpfr_mul(w, z.re, z.im, MPFR_RNDN);
      mpfr_sub(z.re, u, v, MPFR_RNDN);
      mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
      mpfr_mul_2ui(z.im, w, 1, MPFR_RNDN);
      mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    }
    // c <- c - z / d
    mpfr_sqr(u, d.re, MPFR_RNDN);
    mpfr_sqr(v, d.im, MPFR_RNDN);
    mpfr_add(w, u, v, MPFR_RNDN);
    mpfr_mul(u, z.re, d.re, MPFR_RNDN);
    mpfr_mul(v, z.im, d.im, MPFR_RNDN);
    mpfr_add(t.re, u, v, MPFR_RNDN);
    mpfr_div(t.re, t.re, w, MPFR_RNDN);
    mpfr_mul(u, z.im, d.re, MPFR_RNDN);
    mpfr_mul(v, z.re, d.im, MPFR_RNDN);
    mpfr_sub(t.im, u, v, MPFR_RNDN);
    mpfr_div(t.im, t.im, w, MPFR_RNDN);
    mpfr_sub(c.re, c.re, t.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, t.im, MPFR_RNDN);
    // Settled once the step is a few units in the last bits.
    const mpfr_exp_t limit = mpfr_get_exp(c.im) - static_cast<mpfr_exp_t>(bits) + 16;
    if ((mpfr_zero_p(t.re) || mpfr_get_exp(t.re) < limit) && (mpfr_zero_p(t.im) || mpfr_get_exp(t.im) < limit)) {
      return true;
    }
  }
  return false;
}

// log10 of the size estimate 1 / (b l^2) of the period-p minibrot at c,
// with l = prod 2 z_k and b = 1 + sum 1 / l over the first p - 1 iterates
// (extended precision suffices for the size itself).
inline double log10_size(const std::complex<long double>& c, int32_t period) {
  std::complex<long double> z = 0.0L;
  std::complex<long double> l = 1.0L;
  std::complex<long double> b = 1.0L;
  for (int32_t i = 1; i < period; ++i) {
    z = z * z + c;
    l = 2.0L * z * l;
    b = b + 1.0L / l;
  }
  return static_cast<double>(-log10l(std::abs(b)) - 2.0L * log10l(std::abs(l)));
}

inline std::complex<long double> to_complex(const Complex& c) {
  return {mpfr_get_ld(c.re, MPFR_RNDN), mpfr_get_ld(c.im, MPFR_RNDN)};
}

inline mpfr_prec_t bits_for_period(int32_t period) { return static_cast<mpfr_prec_t>(3 * period + 128); }

// The nuclei converging on i, found one period after the other: each
// Newton run starts from the geometric extrapolation of the two nuclei of
// the same parity before it.
class NucleusChain {
 public:
  const Nucleus& at(int32_t period) {
    while (static_cast<int32_t>(found_.size()) + first <= period) extend();
    return found_[static_cast<size_t>(period - first)];
  }

 private:
  static constexpr int32_t first = 3;

  void extend() {
    const auto period = static_cast<int32_t>(found_.size()) + first;
    const mpfr_prec_t bits = bits_for_period(period);
    Complex c(bits);
    if (period < first + 4) {
      // A start near i for the first few: the sequence's own scale.
      const std::complex<long double> g =
          misiurewicz + std::complex<long double>(0.05L, -0.05L) / std::pow(multiplier, (period - 3) / 2.0L);
      mpfr_set_ld(c.re, g.real(), MPFR_RNDN);
      mpfr_set_ld(c.im, g.imag(), MPFR_RNDN);
    } else {
      // i + (c_{p-2} - i)^2 / (c_{p-4} - i), in MPFR.
      const Nucleus& a = found_[static_cast<size_t>(period - 2 - first)];
      const Nucleus& b = found_[static_cast<size_t>(period - 4 - first)];
      Complex ca(bits), cb(bits), q(bits);
      set_decimal(ca.re, a.x);
      set_decimal(ca.im, a.y);
      mpfr_sub_ui(ca.im, ca.im, 1, MPFR_RNDN);
      set_decimal(cb.re, b.x);
      set_decimal(cb.im, b.y);
      mpfr_sub_ui(cb.im, cb.im, 1, MPFR_RNDN);
      MpfrValue u(bits), v(bits), w(bits);
      // q = ca^2
      mpfr_sqr(u, ca.re, MPFR_RNDN);
      mpfr_sqr(v, ca.im, MPFR_RNDN);
      mpfr_sub(q.re, u, v, MPFR_RNDN);
      mpfr_mul(w, ca.re, ca.im, MPFR_RNDN);
      mpfr_mul_2ui(q.im, w, 1, MPFR_RNDN);
      // c = q / cb
      mpfr_sqr(u, cb.re, MPFR_RNDN);
      mpfr_sqr(v, cb.im, MPFR_RNDN);
      mpfr_add(w, u, v, MPFR_RNDN);
      mpfr_mul(u, q.re, cb.re, MPFR_RNDN);
      mpfr_mul(v, q.im, cb.im, MPFR_RNDN);
      mpfr_add(c.re, u, v, MPFR_RNDN);
      mpfr_div(c.re, c.re, w, MPFR_RNDN);
      mpfr_mul(u, q.im, cb.re, MPFR_RNDN);
      mpfr_mul(v, q.re, cb.im, MPFR_RNDN);
      mpfr_sub(c.im, u, v, MPFR_RNDN);
      mpfr_div(c.im, c.im, w, MPFR_RNDN);
      mpfr_add_ui(c.im, c.im, 1, MPFR_RNDN);
    }
    newton_nucleus(c, period, bits);
    Nucleus n;
    n.period = period;
    const size_t digits = static_cast<size_t>(static_cast<double>(bits) * 0.30103) + 4;
    n.x = decimal_text(c.re, digits);
    n.y = decimal_text(c.im, digits);
    n.log10_size = log10_size(to_complex(c), period);
    found_.push_back(n);
  }

  std::vector<Nucleus> found_;
};

inline NucleusChain& chain() {
  static NucleusChain nuclei;
  return nuclei;
}

}  // namespace detail

// The decimal text of v with `digits` significant digits.
inline std::string decimal_text(mpfr_srcptr v, size_t digits) {
  if (mpfr_zero_p(v)) return "0";
  mpfr_exp_t exponent = 0;
  char* s = mpfr_get_str(nullptr, &exponent, 10, digits, v, MPFR_RNDN);
  std::string mantissa(s);
  mpfr_free_str(s);
  std::string sign;
  if (mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  // 0.ddd... times 10^exponent
  return sign + "0." + mantissa + "e" + std::to_string(exponent);
}

// A view at magnification 10^k whose centre lies off the Misiurewicz point
// c = i by (0.0494, 0.0395) of the view's width, so that i and its spirals
// are in the picture.
inline DeepCase near_i(int k, int32_t width, int32_t height) {
  // i + (0.0494 + 0.0395 i) times the width 2.5 10^-k.
  return DeepCase{"1.23456789e-" + std::to_string(k + 1), "1." + std::string(static_cast<size_t>(k), '0') + "0987654321",
                  "1e" + std::to_string(k), width, height};
}

// Of the nuclei that converge on c = i (one for every period from 3 on, their
// minibrots shrinking by about 5.7 per period), the one whose minibrot's
// size is closest to 10^target_log10_size.
inline Nucleus nucleus_near_i(double target_log10_size) {
  int32_t best = 3;
  double best_gap = 1e300;
  for (int32_t p = 3;; ++p) {
    const double gap = std::fabs(detail::chain().at(p).log10_size - target_log10_size);
    if (gap < best_gap) {
      best = p;
      best_gap = gap;
    }
    if (detail::chain().at(p).log10_size < target_log10_size - 3.0) break;
  }
  return detail::chain().at(best);
}

// A view at magnification 10^k centred on a nucleus whose minibrot is about a
// quarter of the view wide: its interior runs to any limit.
inline DeepCase on_minibrot(int k, int32_t width, int32_t height, int32_t* period = nullptr) {
  // A quarter of the view's width 2.5 10^-k.
  const Nucleus n = nucleus_near_i(std::log10(2.5 / 4.0) - k);
  if (period != nullptr) *period = n.period;
  return DeepCase{n.x, n.y, "1e" + std::to_string(k), width, height};
}

// A view 16 times closer than on_minibrot(k, 64, 48), centred on the pixel
// of its centre row where the minibrot begins seen from the left (column 17
// at 10^50, 15 at 10^100): the minibrot's boundary crosses the view, and
// the reference, inside the minibrot but off its nucleus, runs to the limit
// without repeating.
inline DeepCase minibrot_edge(int k, int32_t width, int32_t height) {
  const DeepCase wide = on_minibrot(k, 64, 48);
  const int32_t column = k >= 100 ? 15 : 17;
  MpfrValue re(static_cast<mpfr_prec_t>(4 * k + 256));
  MpfrValue im(static_cast<mpfr_prec_t>(4 * k + 256));
  pixel_point(re, im, wide, column, 24);
  const size_t digits = static_cast<size_t>(k) + 60;
  return DeepCase{decimal_text(re, digits), decimal_text(im, digits), "1.6e" + std::to_string(k + 1), width, height};
}

// What the standard kernel's loop gives for pixel (column, row) of the case,
// iterated directly in MPFR at `bits`: passes from z = c until |z|^2 > 10^6,
// or the limit.
inline int32_t direct_count(const DeepCase& c, mpfr_prec_t bits, int32_t column, int32_t row, int32_t limit) {
  MpfrValue cr(bits), ci(bits);
  pixel_point(cr, ci, c, column, row);
  return direct_count_at(cr, ci, limit);
}

inline int32_t direct_count_at(mpfr_srcptr cr, mpfr_srcptr ci, int32_t limit) {
  const mpfr_prec_t bits = mpfr_get_prec(cr);
  MpfrValue x(bits), y(bits), xx(bits), yy(bits), xy(bits), m(bits);
  mpfr_set(x, cr, MPFR_RNDN);
  mpfr_set(y, ci, MPFR_RNDN);
  mpfr_sqr(xx, x, MPFR_RNDN);
  mpfr_sqr(yy, y, MPFR_RNDN);
  for (int32_t n = 1; n <= limit; ++n) {
    mpfr_mul(xy, x, y, MPFR_RNDN);
    mpfr_sub(x, xx, yy, MPFR_RNDN);
    mpfr_add(x, x, cr, MPFR_RNDN);
    mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
    mpfr_add(y, xy, ci, MPFR_RNDN);
    mpfr_sqr(xx, x, MPFR_RNDN);
    mpfr_sqr(yy, y, MPFR_RNDN);
    mpfr_add(m, xx, yy, MPFR_RNDN);
    if (mpfr_cmp_ui(m, 1000000) > 0) return n;
  }
  return limit;
}

}  // namespace zeno::deep_test

namespace zeno {
// How a DeepCase shows in failure messages.
inline void PrintTo(const DeepCase& c, std::ostream* os) {
  auto brief = [](const std::string& t) { return t.size() > 24 ? t.substr(0, 12) + "..." + t.substr(t.size() - 9) : t; };
  *os << "(" << brief(c.center_x) << ", " << brief(c.center_y) << ") x" << c.magnification << " " << c.width << "x"
      << c.height;
}
}  // namespace zeno
