#pragma once
// What the tests look at inside the Qt runtime (user-interface thread): the
// stored and the shown pixels, the windows, their views and the menus.

#include <QRgb>
#include <QSize>
#include <QString>

#include <string>

#include "platform/qt/qt_runtime.hpp"

class QAction;
class QMdiSubWindow;

namespace zeno {

class SurfaceView;

class QtRuntimeProbe {
 public:
  explicit QtRuntimeProbe(QtRuntime& runtime) : rt_(runtime) {}

  // Converts every pending change into the shown images now.
  void present_now();
  SurfaceView* view(int unit) const;  // nullptr when the unit has no window
  QMdiSubWindow* subwindow(int unit) const;
  QAction* menu_action(int menu, int item) const;  // 1-based, as gw_add_menu_item counts
  // The stored value: a colour index, or 0x1000000 | 0x00BBGGRR for a
  // direct colour; -1 outside.
  int pixel(int unit, int x, int y) const;
  QRgb shown_pixel(int unit, int x, int y) const;  // as shown after the last present
  int active_unit() const;
  QSize window_size(int unit) const;
  int window_colors(int unit) const;
  std::string about_text() const;
  // The largest window gw_configure_window grants from now on.
  void set_available_screen(QSize size);
  // The status bar's text as shown now.
  QString status_text() const;

 private:
  QtRuntime& rt_;
};

}  // namespace zeno
