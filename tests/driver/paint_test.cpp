// Painting the picture window: each row goes to the window in one runtime
// call and leaves it exactly as painting the decisions pixel by pixel does
// (each pixel in its own index, over the diagonals); the iteration total,
// the row buffer and the palette handed to the window.

#include "driver/paint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "driver/case.hpp"
#include "driver/render.hpp"
#include "driver/view.hpp"
#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::CurrentDirectory;
using test::TempDir;

// The in-memory runtime, counting the calls that paint.
class CountingRuntime : public HeadlessRuntime {
 public:
  using HeadlessRuntime::HeadlessRuntime;
  void set_color(int index) override {
    ++selections;
    HeadlessRuntime::set_color(index);
  }
  void set_pixel(int x, int y) override {
    ++pixels;
    HeadlessRuntime::set_pixel(x, y);
  }
  void put_row(int row, const uint8_t* indices, int count) override {
    rows.push_back(row);
    HeadlessRuntime::put_row(row, indices, count);
  }
  int selections = 0;
  int pixels = 0;
  std::vector<int> rows;  // in the order painted
};

struct PaintCase {
  std::string name;
  bool sixteen_colors;
  int32_t angle;  // -1 Integer, 0 Escape, 1..360 Azimuthal
  bool border;
  double center_x;
  double center_y;
  float magnification;
};

void PrintTo(const PaintCase& p, std::ostream* os) { *os << p.name; }

// A small picture, 120 x 90, of the case.
void set_case(const PaintCase& p, Session& s) {
  s.params.width = 120;
  s.params.height = 90;
  s.params.resolution_code = 1;
  s.params.sixteen_colors = p.sixteen_colors;
  s.params.screen_mode_code = {'V', p.sixteen_colors ? '1' : '2'};
  s.params.last_color_index = p.sixteen_colors ? 15 : 235;
  s.params.max_magnification = 1.0e12f;  // far above: the plain spacing formula
  s.params.center_x = p.center_x;
  s.params.center_y = p.center_y;
  s.params.magnification = p.magnification;
  s.params.angle = p.angle;
  s.params.algorithm_code = {p.angle == 0 ? 'E' : p.angle < 0 ? 'I' : 'A', p.border ? 'B' : ' '};
  s.params.border_enabled = p.border;
  s.params.border_width = 1.0f;
  s.threads = 2;
}

// The picture window as the program painted it before rows went in one
// call: palette and diagonals, then, row after row in the render loop's
// order, every pixel's decision with the colour selected only when it
// changes and then the pixel itself.
void paint_pixel_by_pixel(Session& s) {
  derive_view(s.params, s.view);
  gw_open_window(picture_unit, "reference");
  Palette palette;
  build_palette(s.params.sixteen_colors, palette);
  load_palette(palette);
  draw_diagonals(s.params.width, s.params.height, s.params.last_color_index);
  const PictureJob job = make_picture_job(s);
  int last_selected = -1;  // the diagonals selected another colour
  for (int r : row_order(s.params.height)) {
    RowDecisions d;
    decide_row(job, r, d);
    for (int c = 0; c < s.params.width; ++c) {
      const int index = d.index[static_cast<std::size_t>(c)];
      if (index != last_selected) {
        last_selected = index;
        gw_set_color(index);
      }
      gw_set_pixel(c, r);
    }
  }
}

class RowPainting : public ::testing::TestWithParam<PaintCase> {};

TEST_P(RowPainting, LeavesTheWindowAsPaintingPixelByPixelDoes) {
  // The window as the render loop paints it now.
  TempDir dir;
  CurrentDirectory cd(dir.path());
  CountingRuntime rows_runtime(160, 120, 256);
  install_runtime(&rows_runtime);
  Session s;
  set_case(GetParam(), s);
  compute_picture(s);
  ASSERT_TRUE(s.loop.picture_complete);
  close_program_files(s);

  // The same picture painted the old way.
  HeadlessRuntime pixels_runtime(160, 120, 256);
  install_runtime(&pixels_runtime);
  Session reference;
  set_case(GetParam(), reference);
  paint_pixel_by_pixel(reference);
  install_runtime(nullptr);

  const HeadlessRuntime::Window painted = rows_runtime.window(picture_unit);
  const HeadlessRuntime::Window expected = pixels_runtime.window(picture_unit);
  EXPECT_EQ(painted.palette, expected.palette);
  ASSERT_EQ(painted.canvas.width(), expected.canvas.width());
  ASSERT_EQ(painted.canvas.height(), expected.canvas.height());
  int differing = 0;
  for (int y = 0; y < expected.canvas.height(); ++y)
    for (int x = 0; x < expected.canvas.width(); ++x)
      if (painted.canvas.at(x, y) != expected.canvas.at(x, y) && ++differing <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int{painted.canvas.at(x, y)} << " instead of "
                      << int{expected.canvas.at(x, y)};
  EXPECT_EQ(differing, 0);

  // And the file holds what the window shows.
  const test::Bmp bmp = test::Bmp::load(dir / "ZENOPIC0.BMP");
  for (int r = 0; r < 90; ++r)
    for (int c = 0; c < 120; ++c) ASSERT_EQ(bmp.index(c, r), painted.canvas.at(c, r)) << c << "," << r;

  // One call per row, in the render loop's order, and no pixel painted alone.
  EXPECT_EQ(rows_runtime.rows, row_order(90));
  EXPECT_EQ(rows_runtime.pixels, 0);
  EXPECT_EQ(rows_runtime.selections, 1) << "only the diagonals select a colour";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowPainting,
    ::testing::Values(PaintCase{"escape_236", false, 0, false, -0.7454298994, 0.11300779474, 0.9f},
                      PaintCase{"integer_16", true, -1, false, -0.75, 0.1, 2.0f},
                      PaintCase{"azimuthal_border_236", false, 45, true, -0.7454, 0.1130, 40.0f},
                      PaintCase{"escape_border_16", true, 0, true, -1.3, 0.0, 6.9f}),
    test::ParamName());

// --- one row ---

class PaintAndWriteRow : public ::testing::Test {
 protected:
  PaintAndWriteRow() : cd_(dir_.path()) {
    install_runtime(&runtime_);
    s_.params.width = 64;
    s_.params.height = 8;
    s_.params.sixteen_colors = false;
    s_.params.last_color_index = 235;
    build_palette(false, s_.palette);
    choose_picture_name(s_.picture);
    open_picture_file(s_.picture, s_.params, s_.palette);
    gw_open_window(picture_unit, "picture");
  }
  ~PaintAndWriteRow() override {
    close_picture_file(s_.picture, false);
    install_runtime(nullptr);
  }

  TempDir dir_;
  CurrentDirectory cd_;
  CountingRuntime runtime_{64, 8, 256};
  Session s_;
};

TEST_F(PaintAndWriteRow, ColumnsKeepTheirPositionsInTheWindowTheBufferAndTheTotal) {
  RowDecisions d;
  for (int c = 0; c < 64; ++c) {
    d.index[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c * 3 % 236);
    d.iterations[static_cast<std::size_t>(c)] = static_cast<uint32_t>(c);
  }
  d.index[64] = 99;  // beyond the picture: neither painted nor stored
  s_.row_buffer[64] = 0xEE;
  // Start beyond what 32 bits hold: the total is 64-bit.
  s_.iteration_total = int64_t{INT32_MAX} - 10;

  paint_and_write_row(s_, 5, d);

  EXPECT_EQ(s_.iteration_total, int64_t{INT32_MAX} - 10 + 63 * 64 / 2);
  for (int c = 0; c < 64; ++c) {
    EXPECT_EQ(s_.row_buffer[static_cast<std::size_t>(c)], c * 3 % 236) << c;
    EXPECT_EQ(runtime_.pixel(picture_unit, c, 5), c * 3 % 236) << c;
    EXPECT_EQ(runtime_.pixel(picture_unit, c, 4), 0) << c;
  }
  EXPECT_EQ(s_.row_buffer[64], 0xEE);
  EXPECT_EQ(runtime_.rows, std::vector<int>{5});
  EXPECT_EQ(runtime_.selections + runtime_.pixels, 0);
}

// --- the palette ---

TEST(LoadPalette, HandsTheFileColoursToTheWindowInWindowOrder) {
  HeadlessRuntime runtime(64, 48, 256);
  install_runtime(&runtime);
  gw_open_window(picture_unit, "picture");
  for (const bool sixteen : {false, true}) {
    Palette palette;
    build_palette(sixteen, palette);
    load_palette(palette);
    const HeadlessRuntime::Window w = runtime.window(picture_unit);
    ASSERT_EQ(static_cast<int>(w.palette.size()), palette.size()) << sixteen;
    for (int i = 0; i < palette.size(); ++i) {
      const uint32_t file = palette.entries[i];
      const uint32_t red = (file >> 16) & 0xFF;
      const uint32_t green = (file >> 8) & 0xFF;
      const uint32_t blue = file & 0xFF;
      ASSERT_EQ(w.palette[i], (blue << 16) | (green << 8) | red) << i;
    }
  }
  // Spot checks: entry 1 of each mode, and the pure colours.
  Palette palette;
  build_palette(false, palette);
  load_palette(palette);
  EXPECT_EQ(runtime.window(picture_unit).palette[1], 0x00FFFBu);    // file 0xFBFF00
  EXPECT_EQ(runtime.window(picture_unit).palette[117], 0xFF0000u);  // file 0x0000FF, blue
  EXPECT_EQ(runtime.window(picture_unit).palette[195], 0x0000FFu);  // file 0xFF0000, red
  build_palette(true, palette);
  load_palette(palette);
  EXPECT_EQ(runtime.window(picture_unit).palette[1], 0x00FF88u);  // file 0x88FF00
  install_runtime(nullptr);
}

}  // namespace
}  // namespace zeno
