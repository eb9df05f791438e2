/*
 * Builds one child window of the frame's area per surface, holding a scroll area around the
 * surface's view, and turns what the logic thread drew into each surface's shown image. A request
 * from any thread sets an atomic flag and posts schedule_frame to the user-interface thread. That
 * starts a single-shot timer whose timeout, present_all, presents every surface at most once per
 * screen refresh, and less often while palette loads come. Each present copies the pending changes
 * under the windows' mutex. It then shows, hides, sizes and repaints the window outside that lock.
 */
#include "platform/qt/view_presenter.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/frame_window.hpp"
#include "platform/qt/surface_view.hpp"
#include "platform/qt/task_bridge.hpp"
#include "platform/qt/unit_windows.hpp"
#include "platform/runtime.hpp"

namespace zeno {

namespace {

// Walks from the view up through its parents to the nearest scroll area; nullptr for a null view
// or when none holds it.
QScrollArea* scroll_area(QWidget* view) {
  for (QWidget* w = view; w != nullptr; w = w->parentWidget())
    if (auto* a = qobject_cast<QScrollArea*>(w)) return a;
  return nullptr;
}

// Whether a window has anything to show: the picture window always, the
// default window only once something is drawn in it.
bool has_something_to_show(const Surface& s) { return s.unit != default_unit || !s.shown_extent.isEmpty(); }

}  // namespace

ViewPresenter::ViewPresenter(FrameWindow& frame, UnitWindows& windows, TaskBridge& tasks)
    : frame_(frame), windows_(windows), tasks_(tasks) {
  // The frame timer is only ever started by schedule_frame, once per pending request; it fires
  // present_all.
  frame_timer_.setSingleShot(true);
  frame_timer_.setTimerType(Qt::PreciseTimer);
  connect(&frame_timer_, &QTimer::timeout, this, &ViewPresenter::present_all);
  still_timer_.setSingleShot(true);
  still_timer_.setInterval(still_after_ms);
  // Clears every view's moving state once no palette frame has come for still_after_ms, since
  // present_all restarts this timer on each one.
  connect(&still_timer_, &QTimer::timeout, this, [this] {
    for (const auto& s : windows_.all())
      if (SurfaceView* view = s->view) view->set_moving(false);
  });
  // With both last-frame times at -1000, the first requested frame is already due.
  clock_.start();
}

UnitWindow* ViewPresenter::unit_window(QWidget* view) {
  for (QWidget* w = view; w != nullptr; w = w->parentWidget())
    if (auto* u = qobject_cast<UnitWindow*>(w)) return u;
  return nullptr;
}

int ViewPresenter::frame_interval_ms() const {
  const QScreen* screen = frame_.screen();
  const double hz = screen != nullptr ? screen->refreshRate() : 0.0;
  // 60 Hz gives ceil(16.67) = 17 ms, 144 Hz gives 7 ms, and 10 Hz gives 100, clamped to 50; a
  // missing screen or an unknown rate below 1 Hz falls back to 17 ms.
  return hz >= 1.0 ? std::clamp(static_cast<int>(std::ceil(1000.0 / hz)), 4, 50) : 17;
}

void ViewPresenter::request_present(bool palette) {
  if (palette) palette_requested_.store(true);
  // The relaxed load skips the exchange while a present is already pending; the exchange lets
  // exactly one caller post, until present_all clears the flag. The palette flag is stored first,
  // so the frame that answers this request sees it.
  if (present_requested_.load(std::memory_order_relaxed) || present_requested_.exchange(true)) return;
  tasks_.post([this] { schedule_frame(); });
}

void ViewPresenter::schedule_frame() {
  // A running timer means a frame is already due and will take this request.
  if (frame_timer_.isActive()) return;
  qint64 due = last_frame_ms_ + frame_interval_ms();
  if (palette_requested_.load()) due = std::max(due, last_palette_frame_ms_ + palette_frame_interval_ms);
  // Last frame at 1000 ms with a 17 ms interval gives 1017; a palette frame at 990 pushes it to
  // 1030; at 1020 elapsed the timer waits 10 ms. A time already past starts it at 0.
  frame_timer_.start(static_cast<int>(std::max<qint64>(due - clock_.elapsed(), 0)));
}

void ViewPresenter::create_view(const std::shared_ptr<Surface>& s, const std::string& title) {
  auto* window = new UnitWindow(s->unit);
  auto* scroll = new SurfaceScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setBackgroundRole(QPalette::Dark);
  scroll->setAlignment(Qt::AlignCenter);
  auto* view = new SurfaceView(s);
  scroll->setWidget(view);
  scroll->setWidgetResizable(fit_);
  window->setWidget(scroll);
  frame_.area()->addSubWindow(window);
  window->prevent_closing();
  // Set before present, which reaches the window and repaints only through s->view.
  s->view = view;
  const int unit = s->unit;
  connect(view, &SurfaceView::mouse, this,
          [this, unit](int event, int keys, int x, int y) { emit mouse(unit, event, keys, x, y); });
  connect(view, &SurfaceView::key_typed, this, [this, unit] { emit key_typed(unit); });
  // Presents the surface as it stands before the window is sized.
  present(*s);
  view->set_fit(fit_);
  window->setWindowTitle(QString::fromStdString(title));
  fit_window(*s);
  if (has_something_to_show(*s)) window->show();
}

void ViewPresenter::update_view(const std::shared_ptr<Surface>& s, const std::string& title) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  present(*s);
  if (UnitWindow* window = unit_window(view)) window->setWindowTitle(QString::fromStdString(title));
  fit_window(*s);
}

// With no view, window or scroll area there is nothing to size.
void ViewPresenter::fit_window(Surface& s) {
  SurfaceView* view = s.view;
  UnitWindow* window = view != nullptr ? unit_window(view) : nullptr;
  QScrollArea* scroll = scroll_area(view);
  if (window == nullptr || scroll == nullptr) return;
  scroll->updateGeometry();
  const QSize picture = view->picture_size();
  const QSize whole = window->sizeHint();  // the picture at one to one with the window around it
  // While the area is hidden its viewport size says nothing, so the window takes its whole size
  // hint.
  if (!frame_.area()->isVisible()) {
    window->resize(whole);
    return;
  }
  const QSize room = frame_.area()->viewport()->size();
  QSize size = whole.boundedTo(room);
  if (fit_ && size != whole) {
    // Shrunk to fit, keeping its shape, so that nothing but the picture is
    // in the window.
    const QSize around = whole - picture;
    // Whole 1300 x 1060 around a 1280 x 1024 picture leaves 20 x 36 of frame; in room 1000 x 800
    // the scale is min(980/1280, 764/1024) = 0.746, so the size is 975 x 800. A room smaller than
    // the frame alone gives no positive scale and keeps the clipped size.
    const double scale = std::min(static_cast<double>(room.width() - around.width()) / picture.width(),
                                  static_cast<double>(room.height() - around.height()) / picture.height());
    if (scale > 0)
      size = around + QSize(static_cast<int>(picture.width() * scale), static_cast<int>(picture.height() * scale));
  }
  window->resize(size);
  // Moved in where it would reach past the frame's edge.
  const QPoint at(std::clamp(window->x(), 0, std::max(room.width() - window->width(), 0)),
                  std::clamp(window->y(), 0, std::max(room.height() - window->height(), 0)));
  window->move(at);
}

void ViewPresenter::show_if_drawn(Surface& s) {
  UnitWindow* window = s.view != nullptr ? unit_window(s.view) : nullptr;
  if (window == nullptr) return;
  const bool wanted = has_something_to_show(s);
  // Nothing happens while the visibility already matches, so repeated presents neither raise the
  // window nor take the focus again.
  if (wanted == window->isVisible()) return;
  if (!wanted) {
    window->hide();
    return;
  }
  // Appearing, it is what the program wants seen: in front, with the
  // keyboard (the help page waits for a key).
  fit_window(s);
  window->show();
  frame_.area()->setActiveSubWindow(window);
  window->raise();
  s.view->setFocus();
}

void ViewPresenter::destroy_view(const std::shared_ptr<Surface>& s) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  // Cleared first, so any later present of this surface skips the view.
  s->view = nullptr;
  UnitWindow* window = unit_window(view);
  frame_.area()->removeSubWindow(window);
  delete window;
}

void ViewPresenter::activate_view(const std::shared_ptr<Surface>& s) {
  SurfaceView* view = s->view;
  if (view == nullptr) return;
  UnitWindow* window = unit_window(view);
  // A hidden window is neither activated nor raised here.
  if (window == nullptr || !window->isVisible()) return;  // shown and raised once drawn in
  frame_.area()->setActiveSubWindow(window);
  window->raise();
  view->setFocus();
}

void ViewPresenter::present_all() {
  // The flag is cleared before presenting, so a request made during the loop posts a new frame
  // rather than being lost.
  frame_timer_.stop();
  present_requested_.store(false);
  const bool palette = palette_requested_.exchange(false);
  for (const auto& s : windows_.all()) {
    if (palette && s->view) s->view->set_moving(true);
    present(*s);
  }
  // Taken after the loop, so the next frame's interval counts from the end of this one.
  last_frame_ms_ = clock_.elapsed();
  if (palette) {
    last_palette_frame_ms_ = last_frame_ms_;
    still_timer_.start();
  }
}

namespace {

// Pixels of the canvas in `area` into the shown image, through the palette.
void convert_from_canvas(Surface& s, const QRect& area) {
  // A pixel with the direct_color bit set is converted itself; any other one is looked up in the
  // shown palette by its low byte. QRect's right and bottom are inclusive.
  const uint32_t* pixels = s.canvas.pixels().data();
  const auto stride = static_cast<std::size_t>(s.width());
  const QRgb* lut = s.shown_palette.data();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uint32_t* src = pixels + static_cast<std::size_t>(y) * stride;
    auto* dst = reinterpret_cast<QRgb*>(s.shown.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const uint32_t v = src[x];
      dst[x] = v & direct_color ? to_qrgb(v) : lut[v & 0xFF];
    }
  }
}

// The canvas's indices in `area` into the presenter's copy; false (copy
// unfinished) at the first direct colour.
bool copy_indices(Surface& s, const QRect& area) {
  const uint32_t* pixels = s.canvas.pixels().data();
  const auto stride = static_cast<std::size_t>(s.width());
  const int left = area.left(), right = area.right();
  // Every value copied is or-ed in, and the check comes at the end of each row, so the row holding
  // the first direct colour is copied whole, each value cut to 8 bits.
  uint32_t seen = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uint32_t* src = pixels + static_cast<std::size_t>(y) * stride;
    uint8_t* dst = s.shown_indices.data() + static_cast<std::size_t>(y) * stride;
    for (int x = left; x <= right; ++x) {
      seen |= src[x];
      dst[x] = static_cast<uint8_t>(src[x]);
    }
    if (seen & direct_color) return false;
  }
  return true;
}

}  // namespace

void ViewPresenter::present(Surface& s) {
  QRect area;
  bool resized = false;
  bool box_changed = false;
  {
    // The logic thread draws under this mutex; only copying and converting happen while it is
    // held.
    std::lock_guard lock(windows_.mutex());
    const QRect full(0, 0, s.width(), s.height());
    // A new size reallocates the image and index copy, returns to indexed mode and forces the
    // whole picture.
    if (s.resized || s.shown.size() != full.size()) {
      s.shown = QImage(full.size(), QImage::Format_RGB32);
      s.shown_indices.assign(static_cast<std::size_t>(full.width()) * static_cast<std::size_t>(full.height()), 0);
      s.shown_direct = false;
      s.shown_stale = QRect();
      s.resized = false;
      resized = true;
    }
    const QRect drawn = resized ? full : s.dirty & full;
    // A palette change repaints the whole picture even with nothing drawn, since any index may now
    // map to another colour.
    area = resized || s.palette_dirty ? full : drawn;
    if (!area.isEmpty()) {
      for (std::size_t i = 0; i < s.shown_palette.size(); ++i) s.shown_palette[i] = to_qrgb(s.palette[i]);
      // Once a direct colour is seen the surface stays direct until its next resize, and the whole
      // picture is converted at once.
      if (!s.shown_direct && !drawn.isEmpty() && !copy_indices(s, drawn)) {
        s.shown_direct = true;
        area = full;
      }
      if (s.shown_direct) {
        // Direct colours: converted from the canvas itself, under its lock.
        convert_from_canvas(s, area);
        s.shown_stale = QRect();
      } else {
        // Indices only: shown as they are painted, without holding up the
        // logic thread's drawing.
        s.shown_stale |= area;
      }
    }
    // Pending changes are cleared even when nothing had to be shown.
    s.dirty = QRect();
    s.palette_dirty = false;
    s.shown_extent = s.extent;
    if (s.box_dirty) {
      s.shown_box = s.box;
      s.box_dirty = false;
      box_changed = true;
    }
  }
  // Runs after the lock is released, so window and view work never holds up drawing.
  show_if_drawn(s);
  if (s.view && (resized || box_changed || !area.isEmpty())) s.view->shown_changed(area, resized, box_changed);
}

void ViewPresenter::set_fit(bool fit) {
  fit_ = fit;
  std::vector<std::shared_ptr<Surface>> surfaces = windows_.all();
  for (const auto& s : surfaces) {
    SurfaceView* view = s->view;
    if (view == nullptr) continue;
    // Actual Size turns off widget resizing, so a larger picture scrolls instead of being shrunk.
    if (QScrollArea* scroll = scroll_area(view)) scroll->setWidgetResizable(fit);
    view->set_fit(fit);
    fit_window(*s);
  }
}

void ViewPresenter::copy_active_picture() {
  // Presents first, so the clipboard gets the latest drawing.
  present_all();
  SurfaceView* view = nullptr;
  if (QMdiSubWindow* window = frame_.area()->activeSubWindow()) view = window->findChild<SurfaceView*>();
  // Without an active child window holding a view, falls back to the surfaces' active one.
  if (view == nullptr) view = windows_.active()->view;
  if (view != nullptr) QGuiApplication::clipboard()->setImage(view->image());
}

}  // namespace zeno
