/*
 * Gives the GUI tests read access to what the Qt runtime keeps internally: stored and shown
 * pixels, window sizes and colours, views and sub-windows, menu actions, the status bar and the
 * About text. The probe holds only a reference to the runtime and adds no state of its own.
 * Windows are found by unit through windows_->find, which can return an empty pointer, and size,
 * colour and stored-pixel reads take the windows mutex.
 */
#include "qt_runtime_probe.hpp"

#include <mutex>

#include "platform/qt/frame_window.hpp"
#include "platform/qt/input_router.hpp"
#include "platform/qt/status_line.hpp"
#include "platform/qt/surface_view.hpp"
#include "platform/qt/unit_windows.hpp"
#include "platform/qt/view_presenter.hpp"

namespace zeno {

void QtRuntimeProbe::present_now() { rt_.presenter_->present_all(); }

SurfaceView* QtRuntimeProbe::view(int unit) const {
  const std::shared_ptr<Surface> s = rt_.windows_->find(unit);
  return s ? s->view.data() : nullptr;
}

QMdiSubWindow* QtRuntimeProbe::subwindow(int unit) const {
  SurfaceView* v = view(unit);
  // Null when the unit has no view; otherwise the presenter finds the view's sub-window.
  return v == nullptr ? nullptr : ViewPresenter::unit_window(v);
}

QAction* QtRuntimeProbe::menu_action(int menu, int item) const { return rt_.input_->menu_action(menu, item); }

int QtRuntimeProbe::pixel(int unit, int x, int y) const {
  const std::shared_ptr<Surface> s = rt_.windows_->find(unit);
  if (!s) return -1;
  std::lock_guard lock(rt_.windows_->mutex());
  if (!s->canvas.contains(x, y)) return -1;
  const uint32_t v = s->canvas.at(x, y);
  // Canvas values with the direct_color bit hold a colour rather than an index. They come back as
  // 0x1000000 plus the low 24 bits, so red 0x0000FF reads 0x10000FF, while an index such as 9 is
  // returned as it is.
  return v & direct_color ? static_cast<int>(0x1000000u | (v & 0xFFFFFF)) : static_cast<int>(v);
}

QRgb QtRuntimeProbe::shown_pixel(int unit, int x, int y) const {
  const std::shared_ptr<Surface> s = rt_.windows_->find(unit);
  // 0 stands for both an unknown unit and a point outside the shown image.
  if (!s || !s->shown.valid(x, y)) return 0;
  return s->shown_image().pixel(x, y);
}

int QtRuntimeProbe::active_unit() const { return rt_.windows_->active_unit(); }

QSize QtRuntimeProbe::window_size(int unit) const {
  const std::shared_ptr<Surface> s = rt_.windows_->find(unit);
  if (!s) return QSize();
  std::lock_guard lock(rt_.windows_->mutex());
  return QSize(s->width(), s->height());
}

int QtRuntimeProbe::window_colors(int unit) const {
  const std::shared_ptr<Surface> s = rt_.windows_->find(unit);
  if (!s) return 0;
  std::lock_guard lock(rt_.windows_->mutex());
  return s->colors;
}

std::string QtRuntimeProbe::about_text() const { return rt_.about_; }

void QtRuntimeProbe::set_available_screen(QSize size) { rt_.windows_->set_available(size); }

QString QtRuntimeProbe::status_text() const { return rt_.status_->text(); }

}  // namespace zeno
