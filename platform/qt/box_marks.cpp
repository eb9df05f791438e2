#include "platform/qt/box_marks.hpp"

#include <QPen>

#include <algorithm>
#include <cmath>

namespace zeno {

namespace {

constexpr int dash = 4;             // screen pixels per dash
constexpr double map_share = 0.28;  // the zoom-out map's width, of the picture's
constexpr int map_min_width = 96;
constexpr int map_margin = 8;

// Corners of the screen pixels that hold picture columns first..last and
// rows top..bottom.
QRectF screen_span(const PicturePlacement& at, int first, int top, int last, int bottom) {
  return QRectF(at.origin.x() + first * at.scale, at.origin.y() + top * at.scale, (last - first + 1) * at.scale,
                (bottom - top + 1) * at.scale);
}

// A one-pixel rectangle line through the pixels (left, top) .. (right,
// bottom), dashed black on white; `phase` shifts the dashes.
void dashed_frame(QPainter& p, int left, int top, int right, int bottom, int phase) {
  if (right < left || bottom < top) return;
  const QRect r(QPoint(left, top), QPoint(right, bottom));
  QPen white(Qt::white, 1);
  white.setCosmetic(true);
  p.setPen(white);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  QPen black(Qt::black, 1, Qt::CustomDashLine);
  black.setCosmetic(true);
  black.setDashPattern({static_cast<qreal>(dash), static_cast<qreal>(dash)});
  black.setDashOffset(phase);
  p.setPen(black);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// The box drawn into the picture, framed outside and inside.
void frame_drawn_box(QPainter& p, const PicturePlacement& at, const ZoomBoxReport& b) {
  const QRectF s = screen_span(at, b.left, b.top, b.right, b.bottom);
  const int line = std::max(1, static_cast<int>(std::ceil(at.scale)));  // the drawn line on the screen
  const int left = static_cast<int>(std::floor(s.left()));
  const int top = static_cast<int>(std::floor(s.top()));
  const int right = static_cast<int>(std::ceil(s.right())) - 1;   // last screen column of the box
  const int bottom = static_cast<int>(std::ceil(s.bottom())) - 1;
  dashed_frame(p, left - 1, top - 1, right + 1, bottom + 1, 0);
  dashed_frame(p, left + line, top + line, right - line, bottom - line, dash);
}

// The next view (picture pixels, may reach beyond the picture).
QRectF next_view(const ZoomBoxReport& b) {
  return QRectF(b.center_column - b.width / 2.0, b.center_row - b.height / 2.0, b.width, b.height);
}

// The map of a zoom out: where it goes on the screen and its scale (screen
// pixels per picture pixel), with the next view and the picture in it.
struct ZoomOutMap {
  QRect frame;
  QRectF next;
  QRectF picture;
};

ZoomOutMap zoom_out_map(const PicturePlacement& at, const ZoomBoxReport& b) {
  const QRectF shown(at.origin, QSizeF(at.picture.width() * at.scale, at.picture.height() * at.scale));
  const QRectF next = next_view(b);
  const QRectF both = next.united(QRectF(0, 0, at.picture.width(), at.picture.height()));
  const double width = std::max<double>(map_min_width, shown.width() * map_share);
  const double k = std::min(width / both.width(), (shown.height() - 2 * map_margin) / both.height());
  const QSizeF size(both.width() * k, both.height() * k);
  // The corner farthest from the box's centre.
  const bool right = b.center_column < at.picture.width() / 2;
  const bool lower = b.center_row < at.picture.height() / 2;
  const QPointF corner(right ? shown.right() - map_margin - size.width() : shown.left() + map_margin,
                       lower ? shown.bottom() - map_margin - size.height() : shown.top() + map_margin);
  const auto map = [&](const QRectF& r) {
    return QRectF(corner.x() + (r.left() - both.left()) * k, corner.y() + (r.top() - both.top()) * k,
                  r.width() * k, r.height() * k);
  };
  ZoomOutMap m;
  m.next = map(next);
  m.picture = map(QRectF(0, 0, at.picture.width(), at.picture.height()));
  m.frame = QRectF(corner, size).toAlignedRect().adjusted(-3, -3, 3, 3);
  return m;
}

void paint_zoom_out_map(QPainter& p, const PicturePlacement& at, const ZoomBoxReport& b, const QImage& image) {
  const ZoomOutMap m = zoom_out_map(at, b);
  p.fillRect(m.frame, QColor(0, 0, 0, 170));
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(m.picture, image);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect next = m.next.toAlignedRect();
  dashed_frame(p, next.left(), next.top(), next.right(), next.bottom(), 0);
}

}  // namespace

void paint_box_marks(QPainter& painter, const PicturePlacement& at, const ZoomBoxReport& box, const QImage& image) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (box.drawn_whole(at.picture.width(), at.picture.height())) {
    frame_drawn_box(painter, at, box);
  } else {
    // What is drawn of the box lies on the picture's edges; the map shows
    // the whole of the next view.
    painter.setClipRect(QRectF(at.origin, QSizeF(at.picture.width() * at.scale, at.picture.height() * at.scale)));
    frame_drawn_box(painter, at, box);
    painter.setClipping(false);
    paint_zoom_out_map(painter, at, box, image);
  }
  painter.restore();
}

QRect box_marks_area(const PicturePlacement& at, const ZoomBoxReport& box) {
  const QRect drawn = screen_span(at, box.left, box.top, box.right, box.bottom).toAlignedRect().adjusted(-2, -2, 2, 2);
  if (box.drawn_whole(at.picture.width(), at.picture.height())) return drawn;
  return drawn.united(zoom_out_map(at, box).frame);
}

}  // namespace zeno
