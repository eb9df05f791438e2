#pragma once
// What the program paints into the picture window: its palette, the two
// diagonals a picture starts with, and the rows as they are decided. The
// engine only decides colour indices; painting them is done here.

#include <cstdint>

#include "engine/palette.hpp"

namespace zeno {

// Loads the palette into the active window. The window shows the file's
// colours: each entry is handed over as 0x00BBGGRR.
void load_palette(const Palette& palette);

// The two diagonals of a width x height picture in `color`, from the top
// left and from the bottom left corner; the rows painted later overwrite them.
void draw_diagonals(int32_t width, int32_t height, int32_t color);

// Paints row `row` of the picture: pixel c in indices[c], for c = 0 ..
// count - 1, each pixel in its own index, in one runtime call.
void paint_row(int row, const uint8_t* indices, int count);

}  // namespace zeno
