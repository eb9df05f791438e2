#pragma once
// The zoom box's marks: drawn on the screen over the picture, never into it.
//
// The program draws its box into the picture in exclusive-or, which on a
// colourful picture can be hard to see. The marks make it plain: a dashed
// black-and-white line just outside and one just inside the drawn box, so
// that the drawn box itself stays visible between them. A box larger than
// the picture (a zoom out) cannot be drawn whole; then a small map in the
// corner farthest from the box's centre shows the next view with the
// current picture inside it.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>

#include "platform/status.hpp"

namespace zeno {

// Where a picture is painted: picture pixel (x, y) covers the square of side
// `scale` at origin + (x, y) * scale.
struct PicturePlacement {
  double scale = 1.0;
  QPointF origin;
  QSize picture;
};

// Paints the marks of `box` over the picture. `image` is the picture as
// shown (for the map of a zoom out).
void paint_box_marks(QPainter& painter, const PicturePlacement& at, const ZoomBoxReport& box, const QImage& image);

// The widget area the marks of `box` cover.
QRect box_marks_area(const PicturePlacement& at, const ZoomBoxReport& box);

}  // namespace zeno
