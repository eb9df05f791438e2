#pragma once
// The widget that shows a window's picture (surface.hpp) with the zoom box's
// marks over it, and reports the mouse and the keyboard.
//
// At actual size a picture pixel is a screen pixel; fitted, the picture is
// scaled to the widget, keeping its shape, and centred. Presses are
// reported only on the picture itself; releases and moves wherever they
// happen (a drag may leave the picture), in picture pixels either way.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <optional>

#include "platform/qt/surface.hpp"

namespace zeno {

// Key-state bits handed to mouse routines with every event.
inline constexpr int key_state_left = 1;
inline constexpr int key_state_right = 2;
inline constexpr int key_state_shift = 4;
inline constexpr int key_state_control = 8;
inline constexpr int key_state_middle = 16;

class SurfaceView : public QWidget {
  Q_OBJECT

 public:
  explicit SurfaceView(std::shared_ptr<Surface> surface, QWidget* parent = nullptr);

  // Scaled to the widget (true) or at one picture pixel per screen pixel.
  void set_fit(bool fit);
  bool fit() const { return fit_; }
  // While the colours move (colour cycling) a shrunk picture is scaled by
  // nearest pixel, which is quick; standing still, smoothly.
  void set_moving(bool moving);
  // The surface's shown image changed in `area` (picture pixels).
  void shown_changed(const QRect& area, bool resized, bool box_changed);
  // Where the picture lies in the widget and how large a picture pixel is.
  struct Placement {
    double scale = 1.0;
    QPointF origin;
  };
  Placement placement() const;
  // The picture pixel under a position of this widget (possibly outside
  // the picture).
  QPoint to_picture(QPointF position) const;
  bool on_picture(QPoint pixel) const;
  // The picture as shown (without the marks).
  const QImage& image() { return surface_->shown_image(); }
  QSize picture_size() const;
  QSize sizeHint() const override;

 signals:
  void mouse(int event, int key_state, int x, int y);  // event: a MouseEvent
  void key_typed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void report(QMouseEvent* event, int code);
  // Paints the picture's pixels in `region` at one to one straight from its
  // colour indices into the window's backing store, in one pass; false when
  // the painter does not paint there (a grab, a scaled screen).
  bool paint_straight(QPainter& painter, const QRegion& region, QPoint origin);
  // The widget area the zoom box's marks cover, for repainting.
  QRect box_marks_area(const std::optional<ZoomBoxReport>& box) const;

  std::shared_ptr<Surface> surface_;
  bool fit_ = true;
  bool moving_ = false;
  QRect marks_;  // where the marks were last painted
};

// The scroll area around a view: as large as the picture it holds, so that a
// child window can be sized to show the whole picture.
class SurfaceScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override;
};

}  // namespace zeno
