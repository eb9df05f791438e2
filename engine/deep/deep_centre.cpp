/*
 * Turns a deep view's decimal texts into MPFR numbers: pixel_point reads the centre and the
 * spacing at re's precision and adds each pixel's offset.
 */
#include "engine/deep/deep_centre.hpp"

#include <stdexcept>
#include <string>

namespace zeno {

void set_decimal(mpfr_ptr v, std::string_view text) {
  const std::string copy(text);
  if (mpfr_set_str(v, copy.c_str(), 10, MPFR_RNDN) != 0) {
    throw std::invalid_argument("not a decimal number: " + copy);
  }
}

void spacing_of(mpfr_ptr s, std::string_view magnification, int32_t width) {
  MpfrValue m(mpfr_get_prec(s));
  set_decimal(m, magnification);
  mpfr_mul_si(m, m, width, MPFR_RNDN);
  // With width 800 and magnification 250: 2.5 / 200000 = 1.25e-5 per pixel.
  mpfr_d_div(s, 2.5, m, MPFR_RNDN);
}

void pixel_point(mpfr_ptr re, mpfr_ptr im, const DeepCase& c, int32_t column, int32_t row) {
  const mpfr_prec_t bits = mpfr_get_prec(re);
  MpfrValue s(bits);
  spacing_of(s, c.magnification, c.width);
  MpfrValue t(bits);
  set_decimal(t, c.center_x);
  mpfr_mul_si(re, s, column - c.width / 2, MPFR_RNDN);
  mpfr_add(re, re, t, MPFR_RNDN);
  set_decimal(t, c.center_y);
  // Rows count downward, so row 0 lies above the centre.
  mpfr_mul_si(im, s, c.height / 2 - row, MPFR_RNDN);
  mpfr_add(im, im, t, MPFR_RNDN);
}

}  // namespace zeno
