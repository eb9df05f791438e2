// The decision as the render loop uses it: the iterations each point adds to
// the picture's total, and decisions made on several threads at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/pixel.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

struct TotalCase {
  double c_re;
  uint32_t added;  // with a limit of 1000
};

void PrintTo(const TotalCase& p, std::ostream* os) { *os << "c = " << p.c_re; }

class IterationTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(IterationTotal, CountsThePassesOfPointsThatReachTheKernel) {
  for (const int32_t angle : {0, -1, 90}) {
    PixelRule rule;
    rule.iteration_limit = 1000;
    rule.angle = angle;
    AngleTable table;
    prepare_angle_table(table, angle);
    EXPECT_EQ(decide_pixel(GetParam().c_re, 0.0, rule, table).iterations, GetParam().added) << angle;
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, IterationTotal,
                         ::testing::Values(TotalCase{0.0, 0}, TotalCase{-1.0, 0}, TotalCase{0.25, 0},
                                           TotalCase{-0.75, 1000}, TotalCase{2.0, 3}, TotalCase{1000.0, 1}),
                         test::ParamName());

// The decision shares nothing: rows decided on two threads at once equal the
// rows decided one after the other.
TEST(Decide, RowsDecidedOnWorkerThreadsMatch) {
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

}  // namespace
}  // namespace zeno
