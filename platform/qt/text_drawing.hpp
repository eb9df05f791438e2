#pragma once
// Text in a unit window: the fonts the program asks for, and text laid into
// a surface with a transparent background.

#include <QFont>
#include <QString>

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/qt/surface.hpp"

namespace zeno {

// A font whose character cell (ascent + descent) is `height` pixels; a
// negative height asks for that character height instead, 0 for 16 pixels.
// The typefaces the program names map to the metric-compatible ones
// installed here.
QFont make_font(const std::string& typeface, int height, bool bold);

// Lays `text` with its top-left corner at (x, y) into `s` in the stored
// value `color`, leaving the background as it is; returns the text's
// advance. In a window of fixed palette a pixel is either the text's or the
// background's; otherwise the edges are blended in direct colours. `lock`
// holds the canvas mutex; the text is rendered with it released.
int draw_text(Surface& s, const QFont& font, uint32_t color, int x, int y, const QString& text,
              std::unique_lock<std::mutex>& lock);

}  // namespace zeno
