#pragma once
// The deep picture of the current case: what the deep engine (engine/deep)
// needs to decide its pixels. Filled by derive_deep_view (deep_zoom.hpp) when
// the case rule sends the picture to the deep engine; the render loop
// computes the reference orbit before the rows and lets it go after them.

#include "engine/deep/deep_pixel.hpp"
#include "engine/deep/deep_view.hpp"
#include "engine/deep/reference.hpp"

namespace zeno {

struct DeepPicture {
  bool active = false;   // this case's picture comes from the deep engine
  DeepView view;         // its texts, precision and pixel offsets
  ReferenceOrbit orbit;  // the reference orbit, while the rows are decided
  DeepRule rule;         // iteration limit, Border, colouring
};

}  // namespace zeno
