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

  // User-interface thread only: what the last present took.
  QImage shown;                     // RGB32, what the view paints
  QRect shown_extent;
  std::optional<ZoomBoxReport> shown_box;
  QPointer<SurfaceView> view;

  int width() const { return canvas.width(); }
  int height() const { return canvas.height(); }
  // Remakes the canvas at w x h (at least 1 x 1), every pixel `fill`.
  void reset(int w, int h, int colour_count, uint32_t fill);
  // Marks the rectangle with corners (x1, y1), (x2, y2) as drawn.
  void touched(int x1, int y1, int x2, int y2);
};

}  // namespace zeno
