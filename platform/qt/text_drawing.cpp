/*
 * Makes fonts for the typefaces the program names and lays text into a surface. draw_text renders
 * the text as a coverage mask with the canvas mutex released, then retakes the mutex and writes
 * each covered pixel, whole or blended. The caller's lock must be held on entry and is held again
 * on return.
 */
#include "platform/qt/text_drawing.hpp"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace zeno {

namespace {

// Typefaces the program names, and the metric-compatible ones installed here.
QString font_family(const std::string& typeface) {
  // Trimmed and compared ignoring case, so " arial" also maps.
  const QString name = QString::fromStdString(typeface).trimmed();
  if (name.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Serif");
  if (name.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
  if (name.compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
  return name;
}

}  // namespace

QFont make_font(const std::string& typeface, int height, bool bold) {
  QFont font;
  // The mapped family comes first and the name as asked second, so the asked typeface is still
  // tried when the mapped one is missing.
  font.setFamilies({font_family(typeface), QString::fromStdString(typeface)});
  font.setBold(bold);
  if (height < 0) {
    font.setPixelSize(-height);
    return font;
  }
  if (height == 0) height = 16;
  int size = height;
  font.setPixelSize(size);
  while (size > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--size);
  return font;
}

int draw_text(Surface& s, const QFont& font, uint32_t color, int x, int y, const QString& text,
              std::unique_lock<std::mutex>& lock) {
  // Rendered without the lock: a coverage mask of the text, whose top-left
  // corner is (x, y), then laid into the surface with a transparent
  // background.
  lock.unlock();
  const QFontMetrics metrics(font);
  const int advance = metrics.horizontalAdvance(text);
  // Half a line of margin to the left, right and below, so glyph parts that overhang the advance
  // or the descent stay in the mask; the text is drawn at x = margin, so the mask's left edge
  // lands at x - margin.
  const int margin = metrics.height() / 2;
  QImage mask(advance + 2 * margin, metrics.height() + margin, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(margin, metrics.ascent(), text);
  }
  lock.lock();
  // The window may have been closed while unlocked; then nothing is written, but the advance is
  // still returned so the caller's position moves on.
  if (!s.open.load()) return advance;
  // A fixed palette cannot hold blended colours, so coverage there is cut at half.
  const bool fixed = s.colors <= fixed_palette_colors;
  const QRgb ink = color & direct_color ? to_qrgb(color) : to_qrgb(s.palette[color & 0xFF]);
  const int left = x - margin;
  std::vector<uint32_t>& pixels = s.canvas.pixels();
  const auto width = static_cast<std::size_t>(s.width());
  for (int my = 0; my < mask.height(); ++my) {
    const int py = y + my;
    if (py < 0 || py >= s.height()) continue;
    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(my));
    for (int mx = 0; mx < mask.width(); ++mx) {
      const int px = left + mx;
      const int a = qAlpha(line[mx]);
      if (a == 0 || px < 0 || px >= s.width()) continue;
      uint32_t& p = pixels[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)];
      if (a == 255 || (fixed && a >= 128)) {
        p = color;
      } else if (!fixed) {
        const QRgb under = p & direct_color ? to_qrgb(p) : to_qrgb(s.palette[p & 0xFF]);
        // A rounded weighted average: a = 128, top 255 and bottom 0 give (32640 + 127) / 255 =
        // 128.
        const auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
        // The blend is stored as a direct colour with red in the low byte, green next and blue
        // above.
        p = direct_color | static_cast<uint32_t>(mix(qRed(ink), qRed(under))) |
            (static_cast<uint32_t>(mix(qGreen(ink), qGreen(under))) << 8) |
            (static_cast<uint32_t>(mix(qBlue(ink), qBlue(under))) << 16);
      }
    }
  }
  // The whole mask rectangle, margins included, is marked as changed.
  s.touched(left, y, left + mask.width() - 1, y + mask.height() - 1);
  return advance;
}

}  // namespace zeno
