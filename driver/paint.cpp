/*
 * Hands the picture window its palette, its two starting diagonals and its finished rows, each
 * through one call to the platform runtime.
 */
#include "driver/paint.hpp"

#include <array>

#include "platform/runtime.hpp"

namespace zeno {

void load_palette(const Palette& palette) {
  std::array<uint32_t, 256> colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const uint32_t v = palette.entries[i];
    // Swaps the lowest and third bytes and keeps the middle one: 0x00112233 becomes 0x00332211.
    // The loop reads 256 entries but only palette.size() of them are passed on.
    colors[i] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
  gw_remap_palette(colors.data(), palette.size());
}

void draw_diagonals(int32_t width, int32_t height, int32_t color) {
  gw_set_color(color);
  gw_move_to(0, 0);
  gw_line_to(width - 1, height - 1);
  gw_move_to(0, height - 1);
  gw_line_to(width - 1, 0);
}

void paint_row(int row, const uint8_t* indices, int count) { gw_put_row(row, indices, count); }

}  // namespace zeno
