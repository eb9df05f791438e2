// Painting: evaluate_pixel against the pure decision, colour selection, the
// row buffer, the iteration total, and the palette handed to the window.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/palette.hpp"
#include "engine/pixel.hpp"
#include "platform/headless/headless_runtime.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// Remembers every colour selection (the headless runtime does not log them).
class SelectionLog : public HeadlessRuntime {
 public:
  using HeadlessRuntime::HeadlessRuntime;
  // Logs the index before forwarding, so the base runtime still carries out the selection. The log
  // keeps call order and repeated indices.
  void set_color(int index) override {
    selections.push_back(index);
    HeadlessRuntime::set_color(index);
  }
  // Every index that reached set_color, in call order. This includes selections made directly
  // through gw_set_color, as the 15 in SelectsAColourOnlyWhenTheIndexChanges shows.
  std::vector<int> selections;
};

// SetUp installs runtime_ and opens the picture window, so evaluate_pixel and paint_pixel draw
// into it. TearDown clears the installed pointer before runtime_ is destroyed along with the
// fixture.
class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    install_runtime(&runtime_);
    gw_open_window(picture_unit, "Mandelbrot Set at (test)");
  }
  void TearDown() override { install_runtime(nullptr); }

  SelectionLog runtime_{64, 48, 256};
};

// A grid of c values. Column 0, row 0 is (left, top); each column adds spacing to the real part
// and each row subtracts it from the imaginary part. For example, "whole set" spans real -2.2 to
// 0.725 (-2.2 + 39 * 0.075) and imaginary 1.25 to -1.225.
struct View {
  const char* name;
  double left;
  double top;
  double spacing;
  int width;
  int height;
  int32_t limit;
};

// angle picks the colouring rule: 0 is Escape, -1 is Integer, any other value is Azimuthal.
// last_color_index is 235 for 236 colours and 15 for 16 colours.
struct RuleSetup {
  int32_t angle;
  bool border;
  int32_t last_color_index;
};

// Every pixel of a few small views under every rule, with and without
// Border: what evaluate_pixel paints and stores must be decide_pixel's index,
// and the total its iterations.
TEST_F(Painting, EvaluateAgreesWithTheDecisionPixelForPixel) {
  const View views[] = {
      {"whole set", -2.2, 1.25, 3.0 / 40, 40, 34, 200},
      {"seahorse valley", -0.78, 0.16, 0.06 / 40, 40, 30, 1000},
      {"near the cusp", 0.2, 0.05, 0.1 / 40, 40, 20, 3000},
      {"antenna", -1.95, 0.01, 0.2 / 40, 40, 5, 500},
  };
  // Covers every rule at both palette sizes, with and without Border. It also includes an odd
  // start angle (7) and a full turn (360).
  const RuleSetup rules[] = {{0, false, 235},   {0, true, 235},   {-1, false, 235}, {-1, true, 235},
                             {45, false, 235},  {45, true, 235},  {100, false, 15}, {100, true, 15},
                             {360, false, 15},  {-1, true, 15},   {0, true, 15},    {7, true, 235}};
  // One EngineState is shared by every view and rule, so the selected colour and angle table carry
  // over from earlier runs. The results must match decide_pixel regardless of that history.
  EngineState state;
  // Only the first view.width slots are checked; 0xEE marks slots no call has written.
  std::vector<uint8_t> row_buffer(64, 0xEE);
  for (const View& view : views) {
    for (const RuleSetup& r : rules) {
      SCOPED_TRACE(::testing::Message() << view.name << " angle " << r.angle << " border " << r.border << " colours "
                                        << r.last_color_index + 1);
      PixelRule rule;
      rule.iteration_limit = view.limit;
      // Without Border, 65535 passes can never be exceeded under these limits (at most 3000), so
      // the distance test is skipped. With Border, counts above 10 are compared against one pixel
      // spacing.
      rule.border_iterations = r.border ? 10 : 65535;
      rule.border_distance = r.border ? view.spacing : 0.0;
      rule.angle = r.angle;
      rule.last_color_index = r.last_color_index;
      AngleTable table;
      // This table serves decide_pixel only; evaluate_pixel prepares the table inside state on its
      // own.
      prepare_angle_table(table, r.angle);

      int64_t total = 0;
      int64_t expected_total = 0;
      bool saw_border = false;
      bool saw_interior = false;
      for (int row = 0; row < view.height; ++row) {
        const double c_im = view.top - row * view.spacing;
        std::vector<uint8_t> expected(view.width);
        for (int column = 0; column < view.width; ++column) {
          const double c_re = view.left + column * view.spacing;
          const PixelDecision d = decide_pixel(c_re, c_im, rule, table);
          expected[column] = d.index;
          expected_total += d.iterations;
          // These flags make sure each view actually produces border and interior pixels.
          // Otherwise the per-pixel agreement could pass without ever testing those outcomes.
          saw_border |= d.index == r.last_color_index;
          saw_interior |= d.index == 0;
          // Column and row are narrowed to int16_t; the views are at most 40 by 34, so both fit.
          evaluate_pixel(c_re, c_im, static_cast<int16_t>(column), static_cast<int16_t>(row), rule.iteration_limit,
                         total, rule.border_iterations, rule.border_distance, rule.angle, rule.last_color_index,
                         row_buffer.data(), state);
        }
        // Checked after the whole row is painted: the buffer slot and the window pixel at each
        // column must both hold the decided index.
        for (int column = 0; column < view.width; ++column) {
          ASSERT_EQ(row_buffer[column], expected[column]) << "row " << row << " column " << column;
          ASSERT_EQ(runtime_.pixel(picture_unit, column, row), expected[column])
              << "row " << row << " column " << column;
        }
      }
      // The total is reset for each rule, so it sums every pixel of one view under one rule.
      EXPECT_EQ(total, expected_total);
      EXPECT_TRUE(saw_interior);
      // Without Border, the last index can still appear, so it is only required when Border is on.
      if (r.border) {
        EXPECT_TRUE(saw_border);
      }
    }
  }
}

// The indices form runs 3,3 | 5,5,5 | 3 | 0,0, so each change of run gives one selection: 3, 5, 3,
// 0. Every pixel is still painted with its own index.
TEST_F(Painting, SelectsAColourOnlyWhenTheIndexChanges) {
  EngineState state;
  const uint8_t indices[] = {3, 3, 5, 5, 5, 3, 0, 0};
  for (int i = 0; i < 8; ++i) {
    paint_pixel(state, static_cast<int16_t>(i), 2, indices[i]);
  }
  EXPECT_EQ(runtime_.selections, (std::vector<int>{3, 5, 3, 0}));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(runtime_.pixel(picture_unit, i, 2), indices[i]) << i;
  }
  EXPECT_EQ(state.last_selected_color, 0);

  // Another drawing selected a colour: the next pixel selects its own again.
  gw_set_color(15);
  // state still records 0 while the window now has 15 selected. Setting -1 forces paint_pixel to
  // select 0 again, which appends 15 and then 0 to the log.
  state.last_selected_color = -1;
  paint_pixel(state, 9, 2, 0);
  EXPECT_EQ(runtime_.selections, (std::vector<int>{3, 5, 3, 0, 15, 0}));
  EXPECT_EQ(runtime_.pixel(picture_unit, 9, 2), 0);
}

// A fresh EngineState does not count as having selected index 0, so the first pixel always selects
// its colour.
TEST_F(Painting, FirstPixelOfARunSelectsItsColour) {
  EngineState state;
  int64_t total = 0;
  std::vector<uint8_t> row_buffer(4, 0xEE);
  // c = 0 is interior (index 0): even index 0 is selected on the first pixel.
  evaluate_pixel(0.0, 0.0, 0, 0, 100, total, 65535, 0.0, 0, 235, row_buffer.data(), state);
  EXPECT_EQ(runtime_.selections, (std::vector<int>{0}));
  EXPECT_EQ(state.last_selected_color, 0);
}

// Each result is stored at the slot named by the column argument, not in call order. Slots no call
// names keep 0xEE.
TEST_F(Painting, RowBufferTakesTheColumnsOwnPosition) {
  EngineState state;
  int64_t total = 0;
  std::vector<uint8_t> row_buffer(64, 0xEE);
  // c = 2 under Integer is index 3; c = 0 is index 0.
  evaluate_pixel(2.0, 0.0, 0, 5, 100, total, 65535, 0.0, -1, 235, row_buffer.data(), state);
  evaluate_pixel(0.0, 0.0, 63, 5, 100, total, 65535, 0.0, -1, 235, row_buffer.data(), state);
  evaluate_pixel(2.0, 0.0, 30, 5, 100, total, 65535, 0.0, -1, 235, row_buffer.data(), state);
  EXPECT_EQ(row_buffer[0], 3);
  EXPECT_EQ(row_buffer[63], 0);
  EXPECT_EQ(row_buffer[30], 3);
  EXPECT_EQ(row_buffer[1], 0xEE);
  EXPECT_EQ(row_buffer[62], 0xEE);
  EXPECT_EQ(runtime_.pixel(picture_unit, 0, 5), 3);
  EXPECT_EQ(runtime_.pixel(picture_unit, 63, 5), 0);
}

// Points 0, -1 and 0.25 are settled by the quick interior tests and add nothing. -0.75 lies on the
// boundary and runs all 1000 passes. 2 and 1000 escape after 3 passes and 1 pass.
struct TotalCase {
  double c_re;
  int64_t added;  // with a limit of 1000
};

void PrintTo(const TotalCase& p, std::ostream* os) { *os << "c = " << p.c_re; }

class IterationTotal : public Painting, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(IterationTotal, AddsThePassesOfPointsThatReachTheKernel) {
  EngineState state;
  std::vector<uint8_t> row_buffer(1);
  // Start beyond what 32 bits hold: the total is 64-bit.
  const int64_t start = int64_t{1} << 40;
  int64_t total = start;
  // The total is reset before each rule; every rule must add the same pass count.
  for (const int32_t angle : {0, -1, 90}) {
    total = start;
    evaluate_pixel(GetParam().c_re, 0.0, 0, 0, 1000, total, 65535, 0.0, angle, 235, row_buffer.data(), state);
    EXPECT_EQ(total - start, GetParam().added) << angle;
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, IterationTotal,
                         ::testing::Values(TotalCase{0.0, 0}, TotalCase{-1.0, 0}, TotalCase{0.25, 0},
                                           TotalCase{-0.75, 1000}, TotalCase{2.0, 3}, TotalCase{1000.0, 1}),
                         test::ParamName());

// -0.75 runs the full 65534 passes, carrying the total past INT32_MAX; a 32-bit sum would wrap.
TEST_F(Painting, TotalCrossesThirtyTwoBits) {
  EngineState state;
  std::vector<uint8_t> row_buffer(1);
  int64_t total = INT32_MAX - 10;
  evaluate_pixel(-0.75, 0.0, 0, 0, 65534, total, 65535, 0.0, -1, 235, row_buffer.data(), state);
  EXPECT_EQ(total, int64_t{INT32_MAX} - 10 + 65534);
}

// A fresh state's table is the one for 360. Angle 45 rebuilds it; entry 4 is then 8 times the
// start angle minus a full turn.
TEST_F(Painting, EvaluatePreparesTheAngleTable) {
  EngineState state;
  std::vector<uint8_t> row_buffer(1);
  int64_t total = 0;
  EXPECT_EQ(state.angles.table_angle, 360);
  evaluate_pixel(2.0, 0.0, 0, 0, 100, total, 65535, 0.0, 45, 235, row_buffer.data(), state);
  EXPECT_EQ(state.angles.table_angle, 45);
  EXPECT_EQ(state.angles.entry[4], 0x1.46b9c34p-23);
  // Escape and Integer pictures leave it as it was.
  evaluate_pixel(2.0, 0.0, 0, 0, 100, total, 65535, 0.0, 0, 235, row_buffer.data(), state);
  evaluate_pixel(2.0, 0.0, 0, 0, 100, total, 65535, 0.0, -1, 235, row_buffer.data(), state);
  EXPECT_EQ(state.angles.table_angle, 45);
}

// The decision shares nothing: rows decided on two threads at once equal the
// rows decided one after the other.
TEST(Decide, RowsDecidedOnWorkerThreadsMatch) {
  // rule and table are only read by both threads. Thread a writes even rows and b writes odd rows,
  // so no element of parallel is written twice.
  const int width = 48;
  const int height = 32;
  PixelRule rule;
  rule.iteration_limit = 2000;
  rule.border_iterations = 10;
  rule.border_distance = 0.001;
  rule.angle = 100;
  rule.last_color_index = 235;
  AngleTable table;
  prepare_angle_table(table, rule.angle);
  auto point = [](int column, int row) { return std::pair{-0.8 + column * 0.002, 0.2 - row * 0.002}; };

  std::vector<PixelDecision> serial(width * height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const auto [re, im] = point(column, row);
      serial[row * width + column] = decide_pixel(re, im, rule, table);
    }
  }
  std::vector<PixelDecision> parallel(width * height);
  auto worker = [&](int first_row) {
    for (int row = first_row; row < height; row += 2) {
      for (int column = 0; column < width; ++column) {
        const auto [re, im] = point(column, row);
        parallel[row * width + column] = decide_pixel(re, im, rule, table);
      }
    }
  };
  std::thread a(worker, 0);
  std::thread b(worker, 1);
  a.join();
  b.join();
  for (int i = 0; i < width * height; ++i) {
    ASSERT_EQ(parallel[i].index, serial[i].index) << i;
    ASSERT_EQ(parallel[i].iterations, serial[i].iterations) << i;
  }
}

// --- palette loading ---

TEST_F(Painting, LoadPaletteHandsTheFileColoursInWindowOrder) {
  // For each mode, the window's palette must have one entry per palette colour, in the same order.
  for (const bool sixteen : {false, true}) {
    Palette palette;
    build_palette(sixteen, palette);
    load_palette(palette);
    const HeadlessRuntime::Window w = runtime_.window(picture_unit);
    ASSERT_EQ(static_cast<int>(w.palette.size()), palette.size()) << sixteen;
    for (int i = 0; i < palette.size(); ++i) {
      const uint32_t file = palette.entries[i];
      // Palette entries are 0xRRGGBB, while the window holds 0x00BBGGRR. Only red and blue trade
      // places: file 0xFBFF00 becomes 0x00FFFB.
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
  EXPECT_EQ(runtime_.window(picture_unit).palette[1], 0x00FFFBu);    // file 0xFBFF00
  EXPECT_EQ(runtime_.window(picture_unit).palette[117], 0xFF0000u);  // file 0x0000FF, blue
  EXPECT_EQ(runtime_.window(picture_unit).palette[195], 0x0000FFu);  // file 0xFF0000, red
  build_palette(true, palette);
  load_palette(palette);
  EXPECT_EQ(runtime_.window(picture_unit).palette[1], 0x00FF88u);  // file 0x88FF00
}

}  // namespace
}  // namespace zeno
