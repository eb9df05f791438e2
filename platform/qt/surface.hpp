#pragma once
// A unit window's picture as the Qt runtime keeps it: the canvas the logic
// thread draws into, its palette, what changed since it was last shown, and
// the image the user-interface thread shows.

#include <QImage>
#include <QPointer>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.hpp"
#include "platform/status.hpp"

namespace zeno {

class SurfaceView;

// A stored pixel is a colour index (0..255), shown in the window's palette,
// or a direct colour: direct_color | 0x00BBGGRR (text laid over a window of
// many colours is blended in direct colours).
inline constexpr uint32_t direct_color = 0x80000000u;

// Windows of this many colours or fewer have a fixed palette: palette loads
// are ignored and RGB colours become the nearest palette entry.
inline constexpr int fixed_palette_colors = 20;

// The palette a window starts with (0x00BBGGRR): sixteen standard colours,
// then a 6 x 6 x 6 colour cube and a grey ramp.
const std::array<uint32_t, 256>& default_palette();

// 0x00BBGGRR as Qt's colour.
inline QRgb to_qrgb(uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

struct Surface {
  // Guarded by the runtime's canvas mutex.
  int unit = 0;
  int colors = 16;
  Canvas<uint32_t> canvas;
  std::array<uint32_t, 256> palette{};
  uint32_t background = 0;          // what clear_screen fills with
  std::string title;
  QRect dirty;                      // changed since the last present
  QRect extent;                     // drawn since the window was (re)made or cleared
  bool palette_dirty = true;
  bool resized = true;
  // The zoom box's marks over the picture: shown with the picture, never
  // part of it.
  std::optional<ZoomBoxReport> box;
  bool box_dirty = false;

  // Cleared when the window is closed (read without the canvas mutex).
  std::atomic<bool> open{true};

  // User-interface thread only: what the last present took. The picture is
  // kept as colour indices, one byte a pixel, with the palette they are shown
  // in, so that a new palette costs nothing until the picture is painted;
  // `shown` follows them on demand (shown_image()). Once a direct colour is
  // drawn (until the window is made anew) the indices are not used and
  // `shown` is kept from the canvas itself.
  std::vector<uint8_t> shown_indices;
  std::array<QRgb, 256> shown_palette{};
  bool shown_direct = false;
  QImage shown;                     // RGB32
  QRect shown_stale;                // where `shown` lags behind the indices
  QRect shown_extent;
  std::optional<ZoomBoxReport> shown_box;
  QPointer<SurfaceView> view;

  // The picture as an RGB32 image, brought up to date first.
  const QImage& shown_image();
  // Writes the picture's pixels in `area` (from the indices and their
  // palette) into 32-bit pixels, picture pixel (x, y) going to
  // bits + (y + at.y) * bytes_per_line + (x + at.x) * 4.
  void write_rgb(const QRect& area, uchar* bits, qsizetype bytes_per_line, QPoint at) const;

  int width() const { return canvas.width(); }
  int height() const { return canvas.height(); }
  // Remakes the canvas at w x h (at least 1 x 1), every pixel `fill`.
  void reset(int w, int h, int colour_count, uint32_t fill);
  // Marks the rectangle with corners (x1, y1), (x2, y2) as drawn.
  void touched(int x1, int y1, int x2, int y2);
};

}  // namespace zeno
