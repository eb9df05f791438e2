#pragma once
// Views for the deep engine's tests and the direct MPFR iteration they are
// judged against.

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/deep/deep_view.hpp"
#include "engine/deep/mpfr_value.hpp"

namespace zeno::deep_test {

// The decimal text of v with `digits` significant digits.
std::string decimal_text(mpfr_srcptr v, size_t digits);

// A view at magnification 10^k whose centre lies off the Misiurewicz point
// c = i by (0.0494, 0.0395) of the view's width, so that i and its spirals
// are in the picture.
DeepCase near_i(int k, int32_t width, int32_t height);

// A nucleus found by Newton's method in MPFR, with the base-10 logarithm of
// its minibrot's size estimate.
struct Nucleus {
  std::string x;
  std::string y;
  int32_t period = 0;
  double log10_size = 0.0;
};

// Of the nuclei that converge on c = i (one for every period from 3 on, their
// minibrots shrinking by about 5.7 per period), the one whose minibrot's
// size is closest to 10^target_log10_size.
Nucleus nucleus_near_i(double target_log10_size);

// A view at magnification 10^k centred on a nucleus whose minibrot is about a
// quarter of the view wide: its interior runs to any limit.
DeepCase on_minibrot(int k, int32_t width, int32_t height, int32_t* period = nullptr);

// What the standard kernel's loop gives for pixel (column, row) of the case,
// iterated directly in MPFR at `bits`: passes from z = c until |z|^2 > 10^6,
// or the limit.
int32_t direct_count(const DeepCase& c, mpfr_prec_t bits, int32_t column, int32_t row, int32_t limit);

// The same for the point c = (cr, ci), at their precision.
int32_t direct_count_at(mpfr_srcptr cr, mpfr_srcptr ci, int32_t limit);

}  // namespace zeno::deep_test

namespace zeno {
// How a DeepCase shows in test names and failure messages.
void PrintTo(const DeepCase& c, std::ostream* os);
}  // namespace zeno
