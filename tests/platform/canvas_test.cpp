// The canvas both drawing runtimes share: lines, rectangle outlines, rows,
// clipping, and exclusive-or figures that a second drawing takes back.

#include "platform/canvas.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a canvas that are not 0.
template <class Pixel>
Pixels drawn(const Canvas<Pixel>& c) {
  // Collects the coordinates of every nonzero pixel, row by row; because the result is a set,
  // comparisons ignore drawing order and a pixel drawn twice counts once.
  Pixels out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.at(x, y) != 0) out.emplace(x, y);
  return out;
}

// --- lines ---

struct LineCase {
  std::string name;
  Point from, to;
  Pixels expected;
};

// Lets gtest label each parameterised case by its name instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, DrawOnePixelPerStepWithBothEnds) {
  // The 12 x 10 canvas holds every in-bounds case, while "clipped" and "outside" reach past it, so
  // points off the canvas must be dropped.
  Canvas<uint8_t> c(12, 10);
  // drawn() tests only for nonzero, so colour 7 stands for any visible colour.
  c.line(GetParam().from, GetParam().to, 7, write_copy);
  EXPECT_EQ(drawn(c), GetParam().expected);
}

// Worked example: "shallow" runs 4 columns and 2 rows, so it takes one pixel per column and y
// steps up at columns 1 and 3, giving the five expected points.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Lines,
    ::testing::Values(LineCase{"one_pixel", {3, 4}, {3, 4}, {{3, 4}}},
                      LineCase{"horizontal", {2, 1}, {5, 1}, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
                      LineCase{"vertical_upwards", {0, 3}, {0, 0}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
                      LineCase{"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      LineCase{"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
                      LineCase{"steep_leftwards", {2, 0}, {0, 4}, {{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
                      LineCase{"clipped", {-2, -2}, {1, 1}, {{0, 0}, {1, 1}}},
                      LineCase{"outside", {20, 0}, {30, 5}, {}}),
    test::ParamName());

TEST(Canvas, DiagonalsOfAPictureReachItsFourCorners) {
  Canvas<uint8_t> c(640, 480);
  // With a width larger than the height, each diagonal takes one pixel in each of the 640 columns.
  c.line({0, 0}, {639, 479}, 15, write_copy);
  c.line({0, 479}, {639, 0}, 15, write_copy);
  // The four corners prove that both ends are drawn, even at the far edge of a full picture.
  for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {0, 479}, {639, 0}}) EXPECT_EQ(c.at(x, y), 15) << x << "," << y;
  // One pixel per column on each diagonal, and none twice.
  EXPECT_EQ(drawn(c).size(), 2u * 640u);
}

// --- rectangles ---

TEST(Canvas, RectangleOutlineIncludesBothCornersAndNothingInside) {
  Canvas<uint8_t> c(40, 30);
  // Corners given as (30,25) and (10,20) still span x 10..30 and y 20..25.
  c.rectangle_outline(30, 25, 10, 20, 9, write_copy);  // corners in either order
  Pixels expected;
  // The top and bottom edges take 21 pixels each; the sides take only rows 21..24, so 50 pixels in
  // all.
  for (int x = 10; x <= 30; ++x) expected.insert({{x, 20}, {x, 25}});
  for (int y = 21; y <= 24; ++y) expected.insert({{10, y}, {30, y}});
  EXPECT_EQ(drawn(c), expected);
}

TEST(Canvas, RectanglePastTheEdgesIsClipped) {
  Canvas<uint8_t> c(8, 6);
  // The left edge (x = -3), the right edge (x = 20) and the bottom (y = 20) all fall off the 8 x 6
  // canvas, and the top row is cut to columns 0..7.
  c.rectangle_outline(-3, 2, 20, 20, 1, write_copy);
  Pixels expected;
  for (int x = 0; x < 8; ++x) expected.insert({x, 2});
  EXPECT_EQ(drawn(c), expected) << "only the top edge lies on the canvas";
}

// --- rows ---

TEST(Canvas, RowTakesEachIndexAtItsColumnClampedToTheHighest) {
  // Every untouched pixel reads back as 2, so the third argument fills the new canvas.
  Canvas<uint32_t> c(6, 3, 2);
  const uint8_t row[] = {0, 1, 15, 16, 255, 99};
  // Row 1 takes only the first 5 values, and 16 and 255 exceed the highest index 15, so both are
  // written as 15.
  c.put_row(1, row, 5, 15, write_copy);
  EXPECT_EQ(c.pixels(), (std::vector<uint32_t>{2, 2, 2, 2, 2, 2,  //
                                               0, 1, 15, 15, 15, 2,  // the sixth stays: count 5
                                               2, 2, 2, 2, 2, 2}));
}

TEST(Canvas, RowLongerThanTheCanvasOrOutsideItIsClipped) {
  Canvas<uint8_t> c(3, 2);
  const uint8_t row[] = {4, 5, 6, 7, 8};
  // Only 3 of the 5 values fit the 3-column row.
  c.put_row(0, row, 5, 255, write_copy);
  // Rows 2 and -1 lie outside the 2-row canvas and must change nothing.
  c.put_row(2, row, 5, 255, write_copy);
  c.put_row(-1, row, 5, 255, write_copy);
  EXPECT_EQ(c.pixels(), (std::vector<uint8_t>{4, 5, 6, 0, 0, 0}));
}

// --- exclusive-or ---

struct XorCase {
  std::string name;
  // Each figure is drawn twice, and exclusive-or with the same value undoes itself, so the second
  // pass has to touch exactly the pixels the first one did.
  std::function<void(Canvas<uint32_t>&)> draw;
};

void PrintTo(const XorCase& c, std::ostream* os) { *os << c.name; }

class XorTwice : public ::testing::TestWithParam<XorCase> {};

TEST_P(XorTwice, RestoresEveryPixel) {
  Canvas<uint32_t> c(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) c.plot(x, y, static_cast<uint32_t>((x * 7 + y * 3) % 256), write_copy);
  // A direct colour of the Qt runtime survives too.
  c.plot(10, 12, 0x80123456u, write_copy);
  // The "pixel" case toggles this same point (10,12), so its high bits must survive the
  // exclusive-or as well.
  const std::vector<uint32_t> before = c.pixels();

  GetParam().draw(c);
  // Catches a figure whose parts cancel each other within one pass, as a one-row rectangle's top
  // and bottom edges would if both were drawn.
  EXPECT_NE(c.pixels(), before) << "the figure drew nothing";
  GetParam().draw(c);
  EXPECT_EQ(c.pixels(), before);
}

// Every value stays below the highest index 255 passed with it, so none is clamped.
const uint8_t row_of_indices[] = {1, 2, 3, 200, 235, 0, 17};

INSTANTIATE_TEST_SUITE_P(
    Figures, XorTwice,
    ::testing::Values(
        XorCase{"pixel", [](Canvas<uint32_t>& c) { c.plot(10, 12, 0xA5, write_xor); }},
        XorCase{"rectangle", [](Canvas<uint32_t>& c) { c.rectangle_outline(10, 12, 40, 30, 0xA5, write_xor); }},
        XorCase{"rectangle_one_row", [](Canvas<uint32_t>& c) { c.rectangle_outline(5, 20, 50, 20, 0xA5, write_xor); }},
        XorCase{"rectangle_one_column",
                [](Canvas<uint32_t>& c) { c.rectangle_outline(20, 5, 20, 40, 0xA5, write_xor); }},
        XorCase{"rectangle_one_pixel",
                [](Canvas<uint32_t>& c) { c.rectangle_outline(33, 33, 33, 33, 0xA5, write_xor); }},
        XorCase{"rectangle_wider_than_the_canvas",
                [](Canvas<uint32_t>& c) { c.rectangle_outline(-20, -5, 80, 40, 0xA5, write_xor); }},
        XorCase{"crossing_lines",
                [](Canvas<uint32_t>& c) {
                  c.line({0, 0}, {63, 47}, 0xA5, write_xor);
                  // A pixel shared by both diagonals is toggled twice in one pass, yet the second
                  // full drawing must still restore it.
                  c.line({0, 47}, {63, 0}, 0xA5, write_xor);
                }},
        XorCase{"row", [](Canvas<uint32_t>& c) { c.put_row(12, row_of_indices, 7, 255, write_xor); }}),
    test::ParamName());

// --- the in-memory runtime's rows ---

TEST(HeadlessRows, PaintEachPixelInItsOwnIndexAndLeaveTheColourAndPositionAlone) {
  HeadlessRuntime rt(32, 8, 256);
  install_runtime(&rt);
  gw_open_window(picture_unit, "picture");
  gw_set_color(9);
  gw_move_to(5, 6);
  const uint8_t row[] = {0, 3, 235, 7, 7};
  // The row goes to row 2 of the picture window, one index per column from 0 to 4, at neither the
  // current colour nor the pen position.
  gw_put_row(2, row, 5);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(rt.pixel(picture_unit, x, 2), row[x]) << x;
  EXPECT_EQ(rt.pixel(picture_unit, 5, 2), 0);
  EXPECT_EQ(rt.current_color(), 9);
  // gw_move_to's result shows that the pen was still at x = 5 after the row.
  EXPECT_EQ(gw_move_to(0, 0).x, 5);
  gw_set_pixel(20, 2);
  // A plain pixel still takes the selected colour 9.
  EXPECT_EQ(rt.pixel(picture_unit, 20, 2), 9);

  // In a window of 16 colours an index is clamped as a selected colour is.
  gw_close_window(picture_unit);
  gw_put_row(0, row, 5);
  // Index 235 in column 2 is stored as 15.
  EXPECT_EQ(rt.pixel(default_unit, 2, 0), 15);
  install_runtime(nullptr);
}

}  // namespace
}  // namespace zeno
