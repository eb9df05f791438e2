#pragma once
// How the deep engine reads a view's decimal texts into MPFR numbers; shared
// by the view, the reference orbit and the tests' direct iteration, so that
// all of them mean the same points.

#include <string_view>

#include "engine/deep/deep_view.hpp"
#include "engine/deep/mpfr_value.hpp"

namespace zeno {

// Bits of the view's own arithmetic (pixel offsets): the reference's and 64 more.
inline mpfr_prec_t view_bits(long precision) { return static_cast<mpfr_prec_t>(precision + 64); }

// v <- the decimal text, rounded to nearest at v's precision. The text must
// satisfy is_decimal_text().
void set_decimal(mpfr_ptr v, std::string_view text);

// s <- 2.5 / (width * magnification) at s's precision (two roundings).
void spacing_of(mpfr_ptr s, std::string_view magnification, int32_t width);

// The point of pixel (column, row) at re's precision: the centre texts read
// at that precision plus the offsets times the spacing computed at it.
void pixel_point(mpfr_ptr re, mpfr_ptr im, const DeepCase& c, int32_t column, int32_t row);

}  // namespace zeno
