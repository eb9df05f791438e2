/*
 * Shows a surface's picture in a widget, either one picture pixel per screen pixel or scaled to
 * fit and centred, with grey margins around it and the zoom box's marks drawn over it. placement()
 * gives the scale and origin that painting, repaint areas, mouse mapping and the marks area all
 * share. shown_changed() turns changes in picture pixels into widget repaint areas, and marks_
 * keeps the last painted marks area so a moved box erases its old marks. At scale 1 paintEvent
 * first tries to write pixels straight into the backing store and falls back to drawImage. Mouse
 * and key events become the mouse and key_typed signals in picture coordinates.
 */
#include "platform/qt/surface_view.hpp"

#include <QBackingStore>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/box_marks.hpp"
#include "platform/runtime.hpp"

namespace zeno {

namespace {

// Built from the buttons held during the event rather than the one that changed it, so in Qt a
// left release already has the left bit clear; left held with Shift gives 1 | 4 = 5.
int key_state(const QMouseEvent* e) {
  int state = 0;
  const Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) state |= key_state_left;
  if (b & Qt::RightButton) state |= key_state_right;
  if (b & Qt::MiddleButton) state |= key_state_middle;
  if (e->modifiers() & Qt::ShiftModifier) state |= key_state_shift;
  if (e->modifiers() & Qt::ControlModifier) state |= key_state_control;
  return state;
}

// Around the picture, where the widget is larger than it.
const QColor margin_colour(64, 64, 64);

}  // namespace

// WA_OpaquePaintEvent holds because paintEvent covers its whole rect, with margins filled and the
// picture drawn, so Qt need not erase first; mouse tracking reports moves with no button held.
SurfaceView::SurfaceView(std::shared_ptr<Surface> surface, QWidget* parent)
    : QWidget(parent), surface_(std::move(surface)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

// 640 x 480 before the surface has an image, so the size hint and placement never work with an
// empty size.
QSize SurfaceView::picture_size() const {
  return surface_->shown.isNull() ? QSize(640, 480) : surface_->shown.size();
}

QSize SurfaceView::sizeHint() const { return picture_size(); }

// Fitted, the widget may take any size; otherwise it is pinned to the picture size, so placement()
// stays at scale 1 and an enclosing scroll area scrolls.
void SurfaceView::set_fit(bool fit) {
  fit_ = fit;
  if (fit_) {
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    setFixedSize(sizeHint());
  }
  updateGeometry();
  update();
}

// Only a shrunk picture looks different when moving, so a repaint is needed only on stopping, to
// bring back smoothing.
void SurfaceView::set_moving(bool moving) {
  if (moving == moving_) return;
  moving_ = moving;
  if (!moving_ && placement().scale < 1.0) update();
}

// At scale other than 1 the area is scaled into widget pixels and widened by one pixel on each
// side for rounding and smoothing spill; at scale 0.5 and origin (10, 0), area (4, 4, 2x2) becomes
// (12, 2, 1x1) and then (11, 1, 3x3).
void SurfaceView::shown_changed(const QRect& area, bool resized, bool box_changed) {
  if (resized) {
    if (!fit_) setFixedSize(sizeHint());
    updateGeometry();
    update();
    return;
  }
  const Placement at = placement();
  if (!area.isEmpty()) {
    if (at.scale == 1.0)
      update(area.translated(at.origin.toPoint()));
    else
      update(QRectF(at.origin + QPointF(area.topLeft()) * at.scale, QSizeF(area.size()) * at.scale)
                 .toAlignedRect()
                 .adjusted(-1, -1, 1, 1));
  }
  // The old and the new marks areas are both repainted, so marks at the box's previous place are
  // erased.
  if (box_changed) {
    update(marks_);
    marks_ = box_marks_area(surface_->shown_box);
    update(marks_);
  } else if (!area.isEmpty() && surface_->shown_box &&
             !surface_->shown_box->drawn_whole(picture_size().width(), picture_size().height())) {
    update(marks_);  // the map of a zoom out shows the picture too
  }
}

// The scale is the smaller of the two ratios, so the whole picture fits with its shape kept; a 640
// x 480 picture in an 800 x 500 widget gets s ≈ 1.0417, is drawn about 666.7 x 500, with origin
// (floor(66.67), 0) = (66, 0).
SurfaceView::Placement SurfaceView::placement() const {
  const QSize picture = picture_size();
  if (!fit_ || picture.isEmpty()) return {1.0, QPointF(0, 0)};
  const double s = std::min(static_cast<double>(width()) / picture.width(),
                            static_cast<double>(height()) / picture.height());
  // A zero width or height gives s = 0, and the negated test also catches NaN; both fall back to
  // one to one at the corner.
  if (!(s > 0)) return {1.0, QPointF(0, 0)};
  // Whole screen pixels for the origin, so that at scale 1 a picture pixel
  // is exactly a screen pixel.
  const QPointF origin(std::floor((width() - picture.width() * s) / 2),
                       std::floor((height() - picture.height() * s) / 2));
  return {s, origin};
}

// floor instead of truncation, so positions left of or above the picture map to negative pixels,
// e.g. -0.5 to -1, which on_picture rejects.
QPoint SurfaceView::to_picture(QPointF position) const {
  const Placement at = placement();
  return QPoint(static_cast<int>(std::floor((position.x() - at.origin.x()) / at.scale)),
                static_cast<int>(std::floor((position.y() - at.origin.y()) / at.scale)));
}

bool SurfaceView::on_picture(QPoint pixel) const {
  const QSize picture = picture_size();
  return pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < picture.width() && pixel.y() < picture.height();
}

// An empty rect when there is no box, so update(marks_) then repaints nothing.
QRect SurfaceView::box_marks_area(const std::optional<ZoomBoxReport>& box) const {
  if (!box) return {};
  const Placement at = placement();
  return zeno::box_marks_area(PicturePlacement{at.scale, at.origin, picture_size()}, *box);
}

// Taken only when the painter draws into this widget's own backing-store image in a 32-bit format,
// at pixel ratio 1, with a device transform that is at most a translation; that translation is the
// widget's offset in the window and is added to the picture origin.
bool SurfaceView::paint_straight(QPainter& painter, const QRegion& region, QPoint origin) {
  if (surface_->shown_direct) return false;
  QBackingStore* store = backingStore();
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  if (device == nullptr || engine == nullptr || engine->paintDevice() != device ||
      device->devType() != QInternal::Image)
    return false;
  auto* target = static_cast<QImage*>(device);
  const QImage::Format format = target->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return false;
  const QTransform to_device = painter.deviceTransform();
  if (target->devicePixelRatio() != 1.0 || to_device.type() > QTransform::TxTranslate) return false;
  // Picture pixel (x, y) lands on target pixel (x, y) + at.
  const QPoint at = origin + QPoint(qRound(to_device.dx()), qRound(to_device.dy()));
  const QRect picture(QPoint(0, 0), picture_size());
  const QRect target_part = target->rect().translated(-at);
  // The painter paints into this very buffer already; it must not be
  // detached from it.
  auto* bits = const_cast<uchar*>(std::as_const(*target).constBits());
  for (const QRect& r : region) {
    // The region rect is moved into picture pixels, then cut to the picture and to the target's
    // extent; with origin (10, 10), rect (0, 0, 50x50) becomes (-10, -10, 50x50) and then (0, 0,
    // 40x40).
    const QRect part = r.translated(-origin) & picture & target_part;
    if (!part.isEmpty()) surface_->write_rgb(part, bits, target->bytesPerLine(), at);
  }
  return true;
}

// The margins are painted first, then the picture, then the marks over both; marks_ is refreshed
// on each paint so shown_changed knows what to erase.
void SurfaceView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const Placement at = placement();
  const QRectF shown(at.origin, QSizeF(picture_size()) * at.scale);
  // The margins around the picture.
  const QRegion margins = QRegion(event->rect()) - QRegion(shown.toAlignedRect());
  for (const QRect& r : margins) painter.fillRect(r, margin_colour);
  if (!surface_->shown.isNull()) {
    if (at.scale == 1.0) {
      const QPoint origin = at.origin.toPoint();
      if (!paint_straight(painter, event->region(), origin)) {
        const QImage& image = surface_->shown_image();
        for (const QRect& r : event->region()) {
          const QRect part = r.translated(-origin) & image.rect();
          painter.drawImage(part.topLeft() + origin, image, part);
        }
      }
    } else {
      // Smoothing only when shrinking and standing still, so an enlarged picture shows its pixels
      // as blocks.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, at.scale < 1.0 && !moving_);
      painter.drawImage(shown, surface_->shown_image());
    }
  }
  if (surface_->shown_box) {
    paint_box_marks(painter, PicturePlacement{at.scale, at.origin, picture_size()}, *surface_->shown_box,
                    surface_->shown_image());
    marks_ = box_marks_area(surface_->shown_box);
  }
}

void SurfaceView::report(QMouseEvent* event, int code) {
  const QPoint p = to_picture(event->position());
  emit mouse(code, key_state(event), p.x(), p.y());
}

void SurfaceView::mousePressEvent(QMouseEvent* event) {
  // Only a press on the picture is the program's; one beside it is nobody's.
  if (!on_picture(to_picture(event->position()))) return;
  // Only left and right presses are reported; a middle press sends nothing, though its bit still
  // appears in key_state for later events.
  if (event->button() == Qt::LeftButton) report(event, mouse_left_down);
  if (event->button() == Qt::RightButton) report(event, mouse_right_down);
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) report(event, mouse_left_up);
  if (event->button() == Qt::RightButton) report(event, mouse_right_up);
}

void SurfaceView::mouseMoveEvent(QMouseEvent* event) { report(event, mouse_move); }

// Modifier, lock and unknown keys go to the base class, which leaves them unhandled for the
// parent; any other key is accepted and signalled without saying which key it was.
void SurfaceView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
      QWidget::keyPressEvent(event);
      return;
    default:
      event->accept();
      emit key_typed();
  }
}

// Twice the frame width covers the frame on both sides, so the area asks for just enough room to
// show the whole view without scroll bars.
QSize SurfaceScrollArea::sizeHint() const {
  if (widget() == nullptr) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  return widget()->sizeHint() + QSize(frame, frame);
}

}  // namespace zeno
