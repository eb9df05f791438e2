#pragma once
// Where a deep pixel's colour is decided: the deep kernel's count, escape
// value and final angle go through the same rules as a standard pixel's
// (Escape, Integer, Azimuthal, Border), so a deep picture looks like the
// pictures above it. Shaped like engine/pixel.hpp: a pure decision for one
// pixel (the definition) and the same decisions for a run of pixels of one
// row, computed by the fast deep kernel, with a cancellation flag.
//
// There are no quick interior tests: a deep view is far narrower than the
// main cardioid and the period-2 disk, and its interior points run to the
// limit (or to an exact repeat in the fast path).

#include <atomic>
#include <cstdint>

#include "engine/deep/perturb.hpp"
#include "engine/deep/reference.hpp"
#include "engine/pixel.hpp"

namespace zeno {

// What decides a deep pixel, fixed for one picture.
struct DeepRule {
  int32_t iteration_limit = 65534;  // 1 .. deep_max_iteration_limit
  bool border_enabled = false;
  int32_t border_iterations = 10;   // counts above it are tested for Border (deep_border_iterations)
  float border_width = 0.15f;       // in pixels: Border when the distance estimate is below it
  long double spacing = 0.0L;       // the view's pixel spacing s (DeepView::spacing)
  int32_t angle = 0;                // -1 Integer, 0 Escape, 1..360 Azimuthal
  int32_t last_color_index = 235;
};

// The decision for the pixel at dc from the reference's centre, with the
// plain deep loop. Touches no shared state.
PixelDecision decide_deep_pixel(const ReferenceOrbit& orbit, long double dc_re, long double dc_im, const DeepRule& rule,
                                const AngleTable& angles);

// The decisions for the n pixels (dc_re[i], dc_im), each bit for bit what
// decide_deep_pixel() gives, with the fast deep kernel. Touches no shared
// state. Returns false as soon as *cancel (when given) is seen set, with the
// decisions incomplete.
bool decide_deep_pixels(const ReferenceOrbit& orbit, const long double* dc_re, long double dc_im, int n,
                        const DeepRule& rule, const AngleTable& angles, PixelDecision* out,
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace zeno
