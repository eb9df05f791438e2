#pragma once
// The widget that shows a window's picture (surface.hpp) and reports the
// mouse and the keyboard.

#include <QImage>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <memory>

#include "platform/qt/surface.hpp"

namespace zeno {

// Key-state bits handed to mouse routines with every event.
inline constexpr int key_state_left = 1;
inline constexpr int key_state_right = 2;
inline constexpr int key_state_shift = 4;
inline constexpr int key_state_control = 8;
inline constexpr int key_state_middle = 16;

// Shows a surface's image, at one to one or fitted to the widget, and
// reports mouse events in picture pixels and typed keys.
class SurfaceView : public QWidget {
  Q_OBJECT

 public:
  explicit SurfaceView(std::shared_ptr<Surface> surface, QWidget* parent = nullptr);

  // Scaled to the viewport (true) or at one picture pixel per screen pixel.
  void set_fit(bool fit);
  bool fit() const { return fit_; }
  // The surface's shown image changed in `area` (picture pixels).
  void shown_changed(const QRect& area, bool resized);
  // The picture pixel under a position of this widget.
  QPoint to_picture(QPointF position) const;
  const QImage& image() const { return surface_->shown; }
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
  double scale() const;
  void report(QMouseEvent* event, int code);

  std::shared_ptr<Surface> surface_;
  bool fit_ = false;
};

// The scroll area around a view: as large as the picture it holds, so that a
// child window can be sized to show the whole picture.
class SurfaceScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override;
};

}  // namespace zeno
