#pragma once
// The deep engine against the mathematical truth: every sampled pixel
// iterated directly in MPFR at the view's precision plus 128 bits. At least
// 99.5 % of the pixels have the same count, and the others are isolated
// pixels one pass apart, where the orbit passes the escape radius by a
// hair: no region of wrong pixels (a glitch).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "deep/deep_support.hpp"
#include "engine/deep/perturb.hpp"

namespace zeno::deep_test {

struct TruthCase {
  std::string name;
  bool minibrot;  // centred on a nucleus; otherwise near c = i
  int depth;      // magnification 10^depth
  int step;       // every step-th column and row of the 64 x 48 picture
  int32_t limit;
};
inline void PrintTo(const TruthCase& t, std::ostream* os) { *os << t.name; }

// Samples the case's 64 x 48 view, reports the agreement figure and checks
// the promise.
inline void expect_agreement(const TruthCase& t) {
  const DeepCase c = t.minibrot ? deep_test::on_minibrot(t.depth, 64, 48) : deep_test::near_i(t.depth, 64, 48);
  const DeepView view = make_deep_view(c);
  ReferenceOrbit orbit;
  ASSERT_TRUE(compute_reference(view, t.limit, orbit));

  const int columns = (c.width + t.step - 1) / t.step;
  const int rows = (c.height + t.step - 1) / t.step;
  std::vector<int32_t> deep(static_cast<size_t>(columns * rows));
  std::vector<int32_t> truth(deep.size());
  int same = 0;
  int interior = 0;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int column = i * t.step;
      const int row = j * t.step;
      DeepPoint p{view.dc_re[static_cast<size_t>(column)], view.dc_im[static_cast<size_t>(row)]};
      ASSERT_TRUE(iterate_deep_points(orbit, &p, 1, t.limit, -1));
      const auto k = static_cast<size_t>(j * columns + i);
      deep[k] = p.count;
      truth[k] = deep_test::direct_count(c, static_cast<mpfr_prec_t>(view.precision + 128), column, row, t.limit);
      same += deep[k] == truth[k];
      interior += truth[k] == t.limit;
    }
  }
  const int total = columns * rows;
  const double agreement = 100.0 * same / total;
  char line[160];
  std::snprintf(line, sizeof line, "%d of %d sampled pixels (%.2f %%), %d interior, precision %ld bits", same,
                total, agreement, interior, view.precision);
  std::cout << "[ agreement ] " << t.name << ": " << line << "\n";
  ::testing::Test::RecordProperty("agreement", line);
  EXPECT_GE(agreement, 99.5);
  if (t.minibrot) {
    EXPECT_GT(interior, 0) << "the minibrot's interior is not in the samples";
  }

  // Differences: one pass apart, and no two of them side by side.
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const auto k = static_cast<size_t>(j * columns + i);
      if (deep[k] == truth[k]) continue;
      EXPECT_EQ(std::abs(deep[k] - truth[k]), 1) << "pixel " << i * t.step << "," << j * t.step;
      if (i + 1 < columns) {
        EXPECT_EQ(deep[k + 1], truth[k + 1]) << "neighbours both differ at " << i << "," << j;
      }
      if (j + 1 < rows) {
        EXPECT_EQ(deep[k + static_cast<size_t>(columns)], truth[k + static_cast<size_t>(columns)])
            << "neighbours both differ at " << i << "," << j;
      }
    }
  }
}

}  // namespace zeno::deep_test
