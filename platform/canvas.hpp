#pragma once
// A window's picture as both runtimes keep it, and the one rasteriser they
// draw with.
//
// A canvas is a grid of stored pixel values, column 0 at the left and row 0
// at the top. A value is a palette index; the Qt runtime also stores values
// of its own above 255 (direct colours), which the canvas never interprets.
// Every figure is clipped to the grid and drawn in a write mode: copy
// replaces a pixel, exclusive-or combines it with the drawing value. Each
// figure touches each of its pixels exactly once, so a figure drawn twice in
// exclusive-or leaves the canvas as it was.
//
// The in-memory runtime stores one byte per pixel, the Qt runtime 32 bits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/runtime.hpp"

namespace zeno {

template <class Pixel>
class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Pixel fill = 0) { resize(width, height, fill); }

  // A canvas of width x height (each at least 0), every pixel `fill`.
  void resize(int width, int height, Pixel fill = 0);
  void fill(Pixel value);

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // The pixel at (x, y), which must lie on the canvas.
  Pixel at(int x, int y) const { return pixels_[index(x, y)]; }
  // The stored values row by row, width() per row.
  const std::vector<Pixel>& pixels() const { return pixels_; }
  std::vector<Pixel>& pixels() { return pixels_; }

  // One pixel; nothing outside the canvas.
  void plot(int x, int y, Pixel value, WriteMode mode);
  // A line from `from` to `to`, both ends included (Bresenham: a pixel per
  // step along the longer axis).
  void line(Point from, Point to, Pixel value, WriteMode mode);
  // The outline of the rectangle with corners (x1, y1) and (x2, y2), both
  // included, in either order.
  void rectangle_outline(int x1, int y1, int x2, int y2, Pixel value, WriteMode mode);
  // Pixels (0, y) .. (count - 1, y) in the indices given, each clamped to
  // `highest`.
  void put_row(int y, const uint8_t* indices, int count, Pixel highest, WriteMode mode);

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  static Pixel combine(Pixel under, Pixel value, WriteMode mode) {
    return mode == write_xor ? static_cast<Pixel>(under ^ value) : value;
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

extern template class Canvas<uint8_t>;
extern template class Canvas<uint32_t>;

}  // namespace zeno
