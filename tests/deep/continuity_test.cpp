// At the standard ceiling the deep engine takes over from the standard one:
// a view just below the ceiling, computed by the standard engine on the
// standard view's points and by the deep engine on the deep view of the same
// centre and magnification, agrees on at least 99 % of the pixels. And the
// deep decision colours a point exactly as the standard decision does.

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "deep/deep_support.hpp"
#include "driver/case_rules.hpp"
#include "driver/records.hpp"
#include "driver/view.hpp"
#include "engine/deep/deep_pixel.hpp"
#include "engine/kernel.hpp"
#include "engine/pixel.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// The exact decimal text of a binary64 value.
std::string exact_decimal(double v) {
  MpfrValue m(64);
  mpfr_set_d(m, v, MPFR_RNDN);
  return deep_test::decimal_text(m, 800);
}

struct CeilingCase {
  std::string name;
  double center_x;
  double center_y;
  int32_t below;  // the magnification is the ceiling divided by this
};
void PrintTo(const CeilingCase& c, std::ostream* os) { *os << c.name; }

class DeepContinuity : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(DeepContinuity, StandardAndDeepPicturesAgree) {
  const CeilingCase& cc = GetParam();
  CaseParameters params;
  params.width = 64;
  params.height = 48;
  params.center_x = cc.center_x;
  params.center_y = cc.center_y;
  params.max_magnification = max_magnification_for_width(params.width);
  params.magnification = params.max_magnification / static_cast<float>(cc.below);
  ViewSetup standard_view;
  derive_view(params, standard_view);
  const PixelRule standard_rule{standard_view.iteration_limit, 65535, 0.0, 0, 235};
  AngleTable angles;

  const DeepCase c{exact_decimal(params.center_x), exact_decimal(params.center_y),
                   exact_decimal(static_cast<double>(params.magnification)), params.width, params.height};
  const DeepView view = make_deep_view(c);
  DeepRule rule;
  rule.iteration_limit = default_deep_iteration_limit(view);
  ASSERT_EQ(rule.iteration_limit, standard_view.iteration_limit);
  rule.spacing = view.spacing;
  ReferenceOrbit orbit;
  ASSERT_TRUE(compute_reference(view, rule.iteration_limit, orbit));

  int same_view = 0;
  int same_points = 0;
  int escaped = 0;
  const int64_t axis_row = int64_t{standard_view.center_row} + standard_view.axis_offset;
  for (int row = 0; row < c.height; ++row) {
    const double y = row == axis_row ? 0.0
                                     : static_cast<double>(static_cast<long double>(standard_view.center_row - row) *
                                                               static_cast<long double>(standard_view.row_spacing) +
                                                           static_cast<long double>(params.center_y));
    std::vector<PixelDecision> deep(static_cast<size_t>(c.width));
    ASSERT_TRUE(decide_deep_pixels(orbit, view.dc_re.data(), view.dc_im[static_cast<size_t>(row)], c.width, rule,
                                   angles, deep.data()));
    // The deep engine on the standard engine's own points: the offsets of
    // two nearby binary64 values are exact in extended.
    std::vector<long double> dc_re(static_cast<size_t>(c.width));
    std::vector<double> x(static_cast<size_t>(c.width));
    for (int column = 0; column < c.width; ++column) {
      x[static_cast<size_t>(column)] = static_cast<double>(
          static_cast<long double>(column - standard_view.center_column) *
              static_cast<long double>(standard_view.pixel_spacing) +
          static_cast<long double>(params.center_x));
      dc_re[static_cast<size_t>(column)] =
          static_cast<long double>(x[static_cast<size_t>(column)]) - static_cast<long double>(params.center_x);
    }
    std::vector<PixelDecision> deep_at_points(static_cast<size_t>(c.width));
    ASSERT_TRUE(decide_deep_pixels(orbit, dc_re.data(),
                                   static_cast<long double>(y) - static_cast<long double>(params.center_y), c.width,
                                   rule, angles, deep_at_points.data()));
    for (int column = 0; column < c.width; ++column) {
      const PixelDecision s = decide_pixel(x[static_cast<size_t>(column)], y, standard_rule, angles);
      same_view += s.index == deep[static_cast<size_t>(column)].index;
      same_points += s.index == deep_at_points[static_cast<size_t>(column)].index;
      escaped += s.iterations > 0 && s.iterations < static_cast<uint32_t>(standard_rule.iteration_limit);
    }
  }
  const int total = c.width * c.height;
  char line[200];
  std::snprintf(line, sizeof line, "deep view %d of %d pixels (%.2f %%), standard points %d (%.2f %%)", same_view,
                total, 100.0 * same_view / total, same_points, 100.0 * same_points / total);
  std::cout << "[ agreement ] " << cc.name << ": " << line << "\n";
  RecordProperty("agreement", line);
  EXPECT_GE(100.0 * same_view / total, 99.0);
  EXPECT_GE(100.0 * same_points / total, 99.0);
  EXPECT_GT(escaped, total / 2) << "a view worth comparing has structure";
}

INSTANTIATE_TEST_SUITE_P(Views, DeepContinuity,
                         ::testing::Values(CeilingCase{"near_the_tip_at_ceiling_over_16", -0.1010963638456,
                                                       0.9562865108091, 16},
                                           CeilingCase{"near_the_tip_at_ceiling_over_4", -0.1010963638456,
                                                       0.9562865108091, 4},
                                           CeilingCase{"near_i_at_ceiling_over_64", -0.0000000000002, 1.0000000000003, 64}),
    test::ParamName());

// In a chaotic region at the ceiling (sub-pixel structure) the standard
// engine's own rounding moves many counts; the deep engine, on the same
// binary64 points, gives the counts of the direct MPFR iteration.
TEST(DeepContinuity, ChaoticRegionFollowsTheTruthWhereTheStandardEngineCannot) {
  const double cx = -0.743643887037151;
  const double cy = 0.13182590420533;
  const double spacing = 16 * 2.22044604925e-16;
  const DeepCase c{exact_decimal(cx), exact_decimal(cy), "1e13", 64, 48};
  constexpr int32_t limit = 65534;
  ReferenceOrbit orbit;
  ASSERT_TRUE(compute_reference(make_deep_view(c), limit, orbit));
  int standard_wrong = 0;
  int points = 0;
  for (int row = 0; row < 48; row += 8) {
    for (int column = 0; column < 64; column += 5) {
      const double x = static_cast<double>(static_cast<long double>(column - 32) * spacing + cx);
      const double y = static_cast<double>(static_cast<long double>(24 - row) * spacing + cy);
      DeepPoint p{static_cast<long double>(x) - cx, static_cast<long double>(y) - cy};
      ASSERT_TRUE(iterate_deep_points(orbit, &p, 1, limit, -1));
      MpfrValue cr(300), ci(300);
      mpfr_set_d(cr, x, MPFR_RNDN);
      mpfr_set_d(ci, y, MPFR_RNDN);
      EXPECT_EQ(p.count, deep_test::direct_count_at(cr, ci, limit)) << column << "," << row;
      int32_t standard = 0;
      float ev = 0.0f;
      float fa = 0.0f;
      iterate_point(x, y, limit, standard, ev, fa, -1);
      standard_wrong += standard != p.count;
      ++points;
    }
  }
  std::cout << "[ agreement ] chaotic region at the ceiling: the standard engine differs on " << standard_wrong
            << " of " << points << " points\n";
}

// The colouring of an escaped point: escaped_index(), which the deep decision
// calls with the deep kernel's outputs, gives the standard decision's index
// for the standard kernel's outputs (the standard decision colours through
// it, so a deep picture is coloured exactly as a standard one).
struct ColourCase {
  std::string name;
  int32_t angle;
  int32_t last_color_index;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class DeepColouring : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DeepColouring, SameIndexAsTheStandardDecision) {
  const ColourCase& cc = GetParam();
  const PixelRule rule{2000, 65535, 0.0, cc.angle, cc.last_color_index};
  AngleTable angles;
  prepare_angle_table(angles, cc.angle);
  int compared = 0;
  for (int row = 0; row < 60; ++row) {
    for (int column = 0; column < 80; ++column) {
      const double x = -2.2 + column * 0.04;
      const double y = -1.3 + row * 0.0437;
      int32_t count = 0;
      float escape_value = 0.0f;
      float final_angle = 0.0f;
      iterate_point(x, y, rule.iteration_limit, count, escape_value, final_angle, cc.angle);
      const PixelDecision standard = decide_pixel(x, y, rule, angles);
      if (standard.iterations == 0 || count >= rule.iteration_limit) continue;  // interior
      ASSERT_EQ(escaped_index(count, escape_value, final_angle, cc.angle, cc.last_color_index, angles), standard.index)
          << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 2000);
}

INSTANTIATE_TEST_SUITE_P(Rules, DeepColouring,
                         ::testing::Values(ColourCase{"escape_236", 0, 235}, ColourCase{"escape_16", 0, 15},
                                           ColourCase{"integer_236", -1, 235}, ColourCase{"integer_16", -1, 15},
                                           ColourCase{"azimuthal_45", 45, 235}, ColourCase{"azimuthal_360", 360, 15},
                                           ColourCase{"azimuthal_7", 7, 235}),
    test::ParamName());

}  // namespace
}  // namespace zeno
