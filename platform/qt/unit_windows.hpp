#pragma once
// The program's windows as the logic thread draws into them: one surface per
// unit (the default window 0 from the start, the picture window 9 once it is
// opened), which of them is active, and the drawing state (colour, write
// mode, current position, font). Every gw_ drawing operation lands here,
// under one canvas mutex shared with the presenter that shows the surfaces.
//
// Nothing here touches a widget: the operations that make, change or close a
// window return what the views have to do, and the runtime hands that to the
// user-interface thread.

#include <QFont>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/surface.hpp"
#include "platform/runtime.hpp"

namespace zeno {

class UnitWindows {
 public:
  // A window made or changed: its surface and the title to show.
  struct Shown {
    std::shared_ptr<Surface> surface;
    std::string title;
    bool created = false;  // a new window: its view has to be made
  };
  // A window closed (empty when the unit had none) and the window that is
  // active now.
  struct Closed {
    std::shared_ptr<Surface> closed;
    std::shared_ptr<Surface> active;
  };

  // `available`: the largest window configure() grants and the size of a
  // window open() makes. The default window exists from the start: 640 x
  // 480, 16 colours, white, titled "ZenoPlot".
  explicit UnitWindows(QSize available);

  std::mutex& mutex() const { return mutex_; }
  QSize available() const;
  void set_available(QSize size);

  // --- windows ---
  // Resizes the active window as `config` asks, or returns nothing and
  // rewrites `config` to what a second call would get.
  std::optional<Shown> configure(WindowConfig& config);
  // Opens (or reopens) `unit` and makes it active: a screen-sized black
  // window of 256 colours, except that the default window keeps its size.
  Shown open(int unit, std::string_view title);
  Closed close(int unit);
  // Cuts (or widens) `unit`'s window to the picture it holds, width x height
  // from (0, 0), keeping what is drawn there; nothing when it has no window.
  std::optional<Shown> set_extent(int unit, int width, int height);
  // The zoom box's marks on `unit`'s window, or none; false when the unit has
  // no window.
  bool set_box(int unit, const std::optional<ZoomBoxReport>& box);
  // Makes `unit` active; nothing when it has no window.
  std::shared_ptr<Surface> focus(int unit);
  std::shared_ptr<Surface> active() const;
  int active_unit() const;
  std::shared_ptr<Surface> find(int unit) const;
  std::vector<std::shared_ptr<Surface>> all() const;

  // --- drawing in the active window ---
  // Where a palette load goes: the active window, or nothing when its
  // palette is fixed.
  std::shared_ptr<Surface> palette_target() const;
  void load_palette(Surface& s, const uint32_t* colors, int count);
  void set_color(int index);
  void set_color_rgb(uint32_t rgb);
  void set_background_rgb(uint32_t rgb);
  void set_pixel(int x, int y);
  void put_row(int row, const uint8_t* indices, int count);
  Point move_to(int x, int y);
  void line_to(int x, int y);
  void rectangle(int x1, int y1, int x2, int y2);
  void set_write_mode(WriteMode mode);
  void clear();
  void select_font(const FontRequest& font);
  void out_text(std::string_view utf8);
  // One more line of text at the top of the default window, in colour 0;
  // returns the default window.
  std::shared_ptr<Surface> write_line(std::string_view line);

 private:
  uint32_t pixel_for_rgb(const Surface& s, uint32_t rgb) const;

  mutable std::mutex mutex_;
  std::map<int, std::shared_ptr<Surface>> units_;
  std::shared_ptr<Surface> active_;
  QSize available_;
  uint32_t color_ = 0;  // a stored pixel value
  WriteMode mode_ = write_copy;
  Point position_;
  QFont font_;
  int lines_ = 0;       // lines written to the default window
};

}  // namespace zeno
