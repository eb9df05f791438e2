// The fast deep kernel and the batch decision against the plain deep loop:
// every count, escape value, final angle and index bit for bit the same, on
// views that take every road: rebasing, the reference's end, a periodic
// reference, interior pixels, scaled deltas, the real axis.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "deep/deep_support.hpp"
#include "engine/deep/deep_pixel.hpp"
#include "engine/deep/perturb.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

uint32_t bits(float v) {
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct ViewCase {
  std::string name;
  DeepCase c;
  int step;  // every step-th column and row of the 64 x 48 picture
};
void PrintTo(const ViewCase& v, std::ostream* os) { *os << v.name; }

// Centred on the real axis in the antenna: every Y of the reference is 0,
// the axis row never escapes, the rows off it do.
ViewCase real_axis(const std::string& name, int k) {
  return ViewCase{name, DeepCase{"-1.9", "0", "1e" + std::to_string(k), 64, 48}, 4};
}

const std::vector<ViewCase>& views() {
  static const std::vector<ViewCase> all = {
      // Near the Misiurewicz point c = i: structure at every depth.
      ViewCase{"near_i_1e20", deep_test::near_i(20, 64, 48), 3},
      ViewCase{"near_i_1e50", deep_test::near_i(50, 64, 48), 3},
      ViewCase{"near_i_1e100", deep_test::near_i(100, 64, 48), 3},
      ViewCase{"near_i_1e300", deep_test::near_i(300, 64, 48), 4},
      // Deltas carried scaled: near i every other reference point has a
      // real part near 0, where unscaled products would underflow.
      ViewCase{"near_i_1e2600_scaled", deep_test::near_i(2600, 64, 48), 8},
      // Minibrots: interior at the limit, around a periodic reference...
      ViewCase{"minibrot_1e50", deep_test::on_minibrot(50, 64, 48), 3},
      ViewCase{"minibrot_1e100", deep_test::on_minibrot(100, 64, 48), 3},
      // ...and their boundary, around a reference that runs to the limit.
      ViewCase{"minibrot_edge_1e51", deep_test::minibrot_edge(50, 64, 48), 3},
      ViewCase{"minibrot_edge_1e101", deep_test::minibrot_edge(100, 64, 48), 3},
      // The reference on the real axis: every Y is 0.
      real_axis("real_axis_1e30", 30), real_axis("real_axis_1e3000_scaled", 3000),
      // Just left of the tip -2: the reference escapes after 20 passes, the
      // pixels right of the tip run on and rebase at its end.
      ViewCase{"reference_escapes_early", DeepCase{"-2.0000000001", "0", "1e9", 64, 48}, 3},
      // Just below the standard ceiling.
      ViewCase{"standard_ceiling", DeepCase{"-0.743643887037151", "0.13182590420533", "1e13", 64, 48}, 3},
  };
  return all;
}

const ViewCase& view_named(const std::string& name) {
  for (const ViewCase& v : views()) {
    if (v.name == name) return v;
  }
  throw std::logic_error("no view " + name);
}

// References are computed once per view and limit.
const ReferenceOrbit& reference(const ViewCase& v, int32_t limit, DeepView* view_out = nullptr) {
  static std::map<std::pair<std::string, int32_t>, std::pair<DeepView, ReferenceOrbit>> cache;
  auto key = std::make_pair(v.name, limit);
  auto it = cache.find(key);
  if (it == cache.end()) {
    DeepView view = make_deep_view(v.c);
    ReferenceOrbit orbit;
    compute_reference(view, limit, orbit);
    it = cache.emplace(key, std::make_pair(std::move(view), std::move(orbit))).first;
  }
  if (view_out != nullptr) *view_out = it->second.first;
  return it->second.second;
}

using KernelCase = std::tuple<ViewCase, int32_t>;

class DeepFastMatchesPlain : public ::testing::TestWithParam<KernelCase> {};

TEST_P(DeepFastMatchesPlain, CountsEscapeValuesAndAngles) {
  const auto& [v, limit] = GetParam();
  DeepView view;
  const ReferenceOrbit& orbit = reference(v, limit, &view);
  int escaped = 0;
  int interior = 0;
  const uint64_t pair_passes_before = deep_pair_passes();
  for (const int32_t mode : {-1, 0, 45}) {
    std::vector<DeepPoint> fast;
    for (int row = 0; row < v.c.height; row += v.step) {
      for (int column = 0; column < v.c.width; column += v.step) {
        fast.push_back(DeepPoint{view.dc_re[static_cast<size_t>(column)], view.dc_im[static_cast<size_t>(row)]});
      }
    }
    std::vector<DeepPoint> plain = fast;
    ASSERT_TRUE(iterate_deep_points(orbit, fast.data(), static_cast<int>(fast.size()), limit, mode));
    for (size_t i = 0; i < plain.size(); ++i) {
      iterate_deep_point(orbit, plain[i], limit, mode);
      ASSERT_EQ(fast[i].count, plain[i].count) << "pixel " << i << " mode " << mode;
      ASSERT_EQ(bits(fast[i].escape_value), bits(plain[i].escape_value)) << "pixel " << i << " mode " << mode;
      ASSERT_EQ(bits(fast[i].final_angle), bits(plain[i].final_angle)) << "pixel " << i << " mode " << mode;
      if (fast[i].count < limit) {
        EXPECT_EQ(fast[i].passes_made, fast[i].count);
        escaped += mode == -1;
      } else {
        interior += mode == -1;
      }
    }
  }
  if (limit >= 20000) {
    EXPECT_GT(escaped, 0);
  }
  if (v.name.rfind("minibrot", 0) == 0 && limit >= 1000) {
    EXPECT_GT(interior, 0);
  }
  // Unscaled views take the two-pixel blocks (other tests of this program
  // may run in parallel processes, not threads, so the count is this test's).
  if (orbit.scale == 0 && limit >= 1000) {
    EXPECT_GT(deep_pair_passes(), pair_passes_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Views, DeepFastMatchesPlain,
                         ::testing::Combine(::testing::ValuesIn(views()), ::testing::Values(1, 17, 1000, 20000)),
    test::ParamName());

struct RuleCase {
  std::string name;
  int32_t angle;
  bool border;
  int32_t last_color_index;
};
void PrintTo(const RuleCase& r, std::ostream* os) { *os << r.name; }

using DecisionCase = std::tuple<ViewCase, RuleCase>;

class DeepDecisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DeepDecisions, BatchEqualsOneByOne) {
  const auto& [v, r] = GetParam();
  constexpr int32_t limit = 20000;
  DeepView view;
  const ReferenceOrbit& orbit = reference(v, limit, &view);
  DeepRule rule;
  rule.iteration_limit = limit;
  rule.angle = r.angle;
  rule.last_color_index = r.last_color_index;
  rule.border_enabled = r.border;
  rule.border_iterations = r.border ? 10 : deep_border_iterations(view);
  rule.border_width = 1.0f;  // generous, so that Border marks a good share
  rule.spacing = view.spacing;
  AngleTable angles;
  prepare_angle_table(angles, rule.angle);
  int border_pixels = 0;
  // Every step-th row, and the rows next to the centre row (which lies on
  // the real axis in one of the views).
  std::vector<int> rows = {v.c.height / 2 - 1, v.c.height / 2 + 1};
  for (int row = 0; row < v.c.height; row += v.step) rows.push_back(row);
  for (const int row : rows) {
    const long double dc_im = view.dc_im[static_cast<size_t>(row)];
    std::vector<PixelDecision> fast(static_cast<size_t>(v.c.width));
    ASSERT_TRUE(decide_deep_pixels(orbit, view.dc_re.data(), dc_im, v.c.width, rule, angles, fast.data()));
    for (int column = 0; column < v.c.width; column += v.step) {
      const PixelDecision plain =
          decide_deep_pixel(orbit, view.dc_re[static_cast<size_t>(column)], dc_im, rule, angles);
      ASSERT_EQ(fast[static_cast<size_t>(column)].index, plain.index) << column << "," << row;
      ASSERT_EQ(fast[static_cast<size_t>(column)].iterations, plain.iterations) << column << "," << row;
      border_pixels += plain.index == rule.last_color_index && plain.iterations < static_cast<uint32_t>(limit);
    }
  }
  if (r.border) {
    EXPECT_GT(border_pixels, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DeepDecisions,
    ::testing::Combine(::testing::Values(view_named("near_i_1e300"), view_named("minibrot_1e50"),
                                         view_named("real_axis_1e3000_scaled")),
                       ::testing::Values(RuleCase{"escape", 0, false, 235}, RuleCase{"integer_16", -1, false, 15},
                                         RuleCase{"azimuthal_45", 45, false, 235},
                                         RuleCase{"escape_border", 0, true, 235},
                                         RuleCase{"azimuthal_7_border", 7, true, 15})),
    test::ParamName());

// Interior pixels at the largest limit a deep view takes, 10^8: the count
// and the escape value are the limit's, reached after a few thousand passes.
TEST(DeepFastKernel, InteriorPixelsEndAtAnExactRepeat) {
  const ViewCase& v = view_named("minibrot_1e50");
  constexpr int32_t limit = deep_max_iteration_limit;  // 10^8
  DeepView view;
  const ReferenceOrbit& orbit = reference(v, limit, &view);
  // The nucleus pixel itself and its neighbours lie deep inside.
  const auto cx = static_cast<size_t>(v.c.width / 2);
  const auto cy = static_cast<size_t>(v.c.height / 2);
  std::vector<DeepPoint> points = {DeepPoint{view.dc_re[cx], view.dc_im[cy]},
                                   DeepPoint{view.dc_re[cx + 1], view.dc_im[cy]},
                                   DeepPoint{view.dc_re[cx], view.dc_im[cy + 1]}};
  ASSERT_TRUE(iterate_deep_points(orbit, points.data(), 3, limit, 0));
  for (const DeepPoint& p : points) {
    EXPECT_EQ(p.count, limit);
    EXPECT_EQ(p.escape_value, static_cast<float>(limit + 1));
    EXPECT_LT(p.passes_made, 100000) << "no repeat seen";
  }
}

TEST(DeepFastKernel, Cancelled) {
  const ViewCase& v = view_named("minibrot_1e50");
  DeepView view;
  const ReferenceOrbit& orbit = reference(v, 20000, &view);
  std::atomic<bool> cancel{true};
  std::vector<PixelDecision> out(static_cast<size_t>(v.c.width));
  DeepRule rule;
  rule.iteration_limit = 20000;
  EXPECT_FALSE(decide_deep_pixels(orbit, view.dc_re.data(), 0.0L, v.c.width, rule, AngleTable{}, out.data(), &cancel));
  DeepPoint p{view.dc_re[0], view.dc_im[0]};
  EXPECT_FALSE(iterate_deep_points(orbit, &p, 1, 20000, -1, &cancel));
}

}  // namespace
}  // namespace zeno
