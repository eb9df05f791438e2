/*
 * Builds the shared default palette and keeps a Surface's dirty and drawn rectangles as pixels are
 * touched. Its main job is converting the kept colour-index picture into the RGB32 image. The
 * conversion runs on demand for the stale area only. It uses SSE2 stores that bypass the caches
 * and ends with a fence before the image is handed on.
 */
#include "platform/qt/surface.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace zeno {

namespace {

// Red goes in the low byte and blue in the third, the 0x00BBGGRR layout that to_qrgb unpacks.
constexpr uint32_t bgr(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

std::array<uint32_t, 256> make_default_palette() {
  std::array<uint32_t, 256> p{};
  constexpr uint32_t standard[16] = {
      bgr(0, 0, 0),       bgr(128, 0, 0),   bgr(0, 128, 0),   bgr(128, 128, 0),
      bgr(0, 0, 128),     bgr(128, 0, 128), bgr(0, 128, 128), bgr(192, 192, 192),
      bgr(128, 128, 128), bgr(255, 0, 0),   bgr(0, 255, 0),   bgr(255, 255, 0),
      bgr(0, 0, 255),     bgr(255, 0, 255), bgr(0, 255, 255), bgr(255, 255, 255)};
  std::copy(std::begin(standard), std::end(standard), p.begin());
  // The cube entry for levels (r, g, b) is 16 + 36 r + 6 g + b; e.g. (5, 5, 5) is entry 231, the
  // last of the 216.
  constexpr int level[6] = {0, 51, 102, 153, 204, 255};
  int i = 16;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p[static_cast<std::size_t>(i++)] = bgr(level[r], level[g], level[b]);
  // The remaining 24 entries, 232 to 255, are greys 8, 18, ..., 238 (v = 8 + 10 k).
  for (int k = 0; i < 256; ++i, ++k) {
    const int v = 8 + k * 10;
    p[static_cast<std::size_t>(i)] = bgr(v, v, v);
  }
  return p;
}

}  // namespace

const std::array<uint32_t, 256>& default_palette() {
  static const std::array<uint32_t, 256> palette = make_default_palette();
  return palette;
}

void Surface::reset(int w, int h, int colour_count, uint32_t fill) {
  // Sizes below 1 become 1, so the canvas is never empty.
  canvas.resize(std::max(w, 1), std::max(h, 1), fill);
  colors = colour_count;
  background = fill;
  // The whole new canvas counts as changed and nothing as drawn. The box is dropped with box_dirty
  // set, so any marks shown are taken down too.
  dirty = QRect(0, 0, width(), height());
  extent = QRect();
  resized = true;
  box.reset();
  box_dirty = true;
}

void Surface::touched(int x1, int y1, int x2, int y2) {
  // The corners may come in any order and are inclusive; e.g. (5, 3) and (2, 7) give the 4 x 5
  // rectangle from (2, 3) to (5, 7).
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)) & QRect(0, 0, width(), height());
  // A rectangle wholly off the canvas leaves dirty and extent unchanged.
  if (r.isEmpty()) return;
  dirty |= r;
  extent |= r;
}

const QImage& Surface::shown_image() {
  const QRect stale = shown_stale & shown.rect();
  // In direct-colour mode the indices are not used, so the stale area is only forgotten, not
  // rewritten.
  if (!stale.isEmpty() && !shown_direct) write_rgb(stale, shown.bits(), shown.bytesPerLine(), QPoint());
  shown_stale = QRect();
  return shown;
}

namespace {

// dst[x] = palette[src[x]] for x in [0, n). A picture's worth of these goes
// out with every frame of colour cycling, mostly into memory the display
// server reads next, so whole 16-byte groups are stored past the caches.
void look_up(const uint8_t* __restrict src, QRgb* __restrict dst, int n, const QRgb* __restrict palette) {
  int x = 0;
  // Pixels are done one at a time until dst reaches a 16-byte boundary, which _mm_stream_si128
  // requires. Then four pixels go per store, and the last 0 to 3 pixels go one at a time.
  for (; x < n && (reinterpret_cast<uintptr_t>(dst + x) & 15) != 0; ++x) dst[x] = palette[src[x]];
  for (; x + 4 <= n; x += 4) {
    const __m128i four = _mm_setr_epi32(static_cast<int>(palette[src[x]]), static_cast<int>(palette[src[x + 1]]),
                                        static_cast<int>(palette[src[x + 2]]), static_cast<int>(palette[src[x + 3]]));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), four);
  }
  for (; x < n; ++x) dst[x] = palette[src[x]];
}

}  // namespace

void Surface::write_rgb(const QRect& area, uchar* bits, qsizetype bytes_per_line, QPoint at) const {
  const auto stride = static_cast<std::size_t>(shown.width());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // shown_indices is read with shown.width() bytes per row, so it must hold shown.width() x
    // shown.height() indices.
    const uint8_t* src = shown_indices.data() + static_cast<std::size_t>(y) * stride + area.left();
    QRgb* dst = reinterpret_cast<QRgb*>(bits + (y + at.y()) * bytes_per_line) + at.x() + area.left();
    look_up(src, dst, area.width(), shown_palette.data());
  }
  _mm_sfence();  // the streamed stores are seen before the picture is handed on
}

}  // namespace zeno
