/*
 * Implements the canvas operations for both pixel widths: resizing and filling the grid, and the
 * figures (point, line, rectangle outline, palette row). Every figure writes through plot or
 * combine, so clipping and the choice between copy and exclusive-or happen per pixel. Only uint8_t
 * and uint32_t are instantiated here, matching the header's extern declarations.
 */
#include "platform/canvas.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zeno {

template <class Pixel>
void Canvas<Pixel>::resize(int width, int height, Pixel fill) {
  // Negative sizes become 0, so an empty canvas holds no pixels and every plot on it is clipped.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

template <class Pixel>
void Canvas<Pixel>::fill(Pixel value) {
  std::fill(pixels_.begin(), pixels_.end(), value);
}

template <class Pixel>
void Canvas<Pixel>::plot(int x, int y, Pixel value, WriteMode mode) {
  if (!contains(x, y)) return;
  Pixel& p = pixels_[index(x, y)];
  p = combine(p, value, mode);
}

template <class Pixel>
void Canvas<Pixel>::line(Point from, Point to, Pixel value, WriteMode mode) {
  int x = from.x, y = from.y;
  const int dx = std::abs(to.x - x), sx = x < to.x ? 1 : -1;
  const int dy = -std::abs(to.y - y), sy = y < to.y ? 1 : -1;
  // Bresenham error term with dy kept negative: from (0,0) to (3,1), dx=3, dy=-1 and err starts at
  // 2, giving pixels (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  for (;;) {
    plot(x, y, value, mode);
    if (x == to.x && y == to.y) break;
    // A step moves x when e2 >= dy, y when e2 <= dx, and both on a diagonal. The loop ends only
    // after `to` itself has been plotted.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

template <class Pixel>
void Canvas<Pixel>::rectangle_outline(int x1, int y1, int x2, int y2, Pixel value, WriteMode mode) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The top and bottom rows whole, then the sides between them: a corner
  // is never drawn twice, nor a one-row or one-column box.
  for (int x = x1; x <= x2; ++x) {
    plot(x, y1, value, mode);
    if (y2 != y1) plot(x, y2, value, mode);
  }
  // The sides skip rows y1 and y2, which the loop above has already drawn.
  for (int y = y1 + 1; y < y2; ++y) {
    plot(x1, y, value, mode);
    if (x2 != x1) plot(x2, y, value, mode);
  }
}

template <class Pixel>
void Canvas<Pixel>::put_row(int y, const uint8_t* indices, int count, Pixel highest, WriteMode mode) {
  if (y < 0 || y >= height_ || indices == nullptr) return;
  // Indices beyond the canvas width are ignored, and a count of 0 or less draws nothing.
  const int n = std::min(count, width_);
  Pixel* row = pixels_.data() + index(0, y);
  // Each index is capped at `highest`: 200 with highest 15 is stored as 15.
  for (int x = 0; x < n; ++x) row[x] = combine(row[x], std::min(static_cast<Pixel>(indices[x]), highest), mode);
}

template class Canvas<uint8_t>;
template class Canvas<uint32_t>;

}  // namespace zeno
