#include "platform/qt/view_presenter.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/qt/frame_window.hpp"
#include "platform/qt/logic_thread.hpp"
#include "platform/qt/surface_view.hpp"
#include "platform/qt/task_bridge.hpp"
#include "platform/qt/unit_windows.hpp"

namespace zeno {

namespace {

QScrollArea* scroll_area(QWidget* view) {
  for (QWidget* w = view; w != nullptr; w = w->parentWidget())
    if (auto* a = qobject_cast<QScrollArea*>(w)) return a;
  return nullptr;
}

}  // namespace

ViewPresenter::ViewPresenter(FrameWindow& frame, UnitWindows& windows, LogicThread& logic, TaskBridge& tasks)
    : frame_(frame), windows_(windows), logic_(logic), tasks_(tasks) {}

UnitWindow* ViewPresenter::unit_window(QWidget* view) {
  for (QWidget* w = view; w != nullptr; w = w->parentWidget())
    if (auto* u = qobject_cast<UnitWindow*>(w)) return u;
  return nullptr;
}

void ViewPresenter::request_present() {
  if (present_requested_.load(std::memory_order_relaxed) || present_requested_.exchange(true)) return;
  tasks_.post([this] { QTimer::singleShot(present_delay_ms, this, &ViewPresenter::present_all); });
}

void ViewPresenter::create_view(const std::shared_ptr<Surface>& s, const std::string& title) {
  auto* window = new UnitWindow(s->unit);
  auto* scroll = new SurfaceScrollArea;
  scroll->setBackgroundRole(QPalette::Dark);
  auto* view = new SurfaceView(s);
  scroll->setWidget(view);
  scroll->setWidgetResizable(fit_);
  window->setWidget(scroll);
  frame_.area()->addSubWindow(window);
  window->prevent_closing();
  s->view = view;
  const int unit = s->unit;
  connect(view, &SurfaceView::mouse, this,
          [this, unit](int event, int keys, int x, int y) { emit mouse(unit, event, keys, x, y); });
  connect(view, &SurfaceView::key_typed, this, [this, unit] { emit key_typed(unit); });
  present(*s);
  view->set_fit(fit_);
  window->show();
  update_view(s, title);
}

void ViewPresenter::update_view(const std::shared_ptr<Surface>& s, const std::string& title) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  present(*s);
  UnitWindow* window = unit_window(view);
  QScrollArea* scroll = scroll_area(view);
  if (window == nullptr || scroll == nullptr) return;
  window->setWindowTitle(QString::fromStdString(title));
  // As large as the picture at one to one, as far as the frame has room.
  scroll->updateGeometry();
  const QSize wanted = window->sizeHint();
  if (!frame_.area()->isVisible()) {
    window->resize(wanted);
    return;
  }
  const QSize room = frame_.area()->viewport()->size();
  window->resize(wanted.boundedTo(room));
  // Moved in where it would reach past the frame's edge.
  const QPoint at(std::clamp(window->x(), 0, std::max(room.width() - window->width(), 0)),
                  std::clamp(window->y(), 0, std::max(room.height() - window->height(), 0)));
  window->move(at);
}

void ViewPresenter::destroy_view(const std::shared_ptr<Surface>& s) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  s->view = nullptr;
  UnitWindow* window = unit_window(view);
  frame_.area()->removeSubWindow(window);
  delete window;
}

void ViewPresenter::activate_view(const std::shared_ptr<Surface>& s) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  if (UnitWindow* window = unit_window(view)) {
    frame_.area()->setActiveSubWindow(window);
    window->raise();
  }
  view->setFocus();
}

void ViewPresenter::present_all() {
  present_requested_.store(false);
  for (const auto& s : windows_.all()) present(*s);
}

void ViewPresenter::present(Surface& s) {
  QRect area;
  bool resized = false;
  uint64_t loads;
  {
    std::lock_guard lock(windows_.mutex());
    const QRect full(0, 0, s.width(), s.height());
    if (s.resized || s.shown.size() != full.size()) {
      s.shown = QImage(full.size(), QImage::Format_RGB32);
      s.resized = false;
      resized = true;
    }
    area = resized || s.palette_dirty ? full : s.dirty & full;
    if (!area.isEmpty()) {
      QRgb lut[256];
      for (int i = 0; i < 256; ++i) lut[i] = to_qrgb(s.palette[static_cast<std::size_t>(i)]);
      const uint32_t* pixels = s.canvas.pixels().data();
      for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint32_t* src = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
        auto* dst = reinterpret_cast<QRgb*>(s.shown.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
          const uint32_t v = src[x];
          dst[x] = v & direct_color ? to_qrgb(v) : lut[v & 0xFF];
        }
      }
    }
    s.dirty = QRect();
    s.palette_dirty = false;
    s.shown_extent = s.extent;
    loads = s.palette_loads.load();
  }
  // A palette load waiting for this one to be shown may go on.
  if (s.palette_shown.load() != loads) logic_.update([&] { s.palette_shown.store(loads); });
  if (s.view && (resized || !area.isEmpty())) s.view->shown_changed(area, resized);
}

void ViewPresenter::set_fit(bool fit) {
  fit_ = fit;
  std::vector<QPointer<SurfaceView>> views;
  for (const auto& s : windows_.all()) views.push_back(s->view);
  for (SurfaceView* view : views) {
    if (view == nullptr) continue;
    if (QScrollArea* scroll = scroll_area(view)) scroll->setWidgetResizable(fit);
    view->set_fit(fit);
  }
}

void ViewPresenter::copy_active_picture() {
  present_all();
  SurfaceView* view = nullptr;
  if (QMdiSubWindow* window = frame_.area()->activeSubWindow()) view = window->findChild<SurfaceView*>();
  if (view == nullptr) view = windows_.active()->view;
  if (view != nullptr) QGuiApplication::clipboard()->setImage(view->image());
}

}  // namespace zeno
