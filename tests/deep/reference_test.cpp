// The reference orbit: its points, where it stops, exact repeats, and the
// quiet bounds the fast path leans on.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>

#include "deep/deep_support.hpp"
#include "engine/deep/perturb_pass.hpp"
#include "engine/deep/reference.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

ReferenceOrbit reference_at(const std::string& x, const std::string& y, const std::string& m, int32_t limit) {
  ReferenceOrbit orbit;
  EXPECT_TRUE(compute_reference(make_deep_view(DeepCase{x, y, m, 64, 48}), limit, orbit));
  return orbit;
}

TEST(ReferenceOrbit, StartsAtZeroAndStopsAtTheFirstEscapedPoint) {
  // 0, 2, 6, 38, 1446: 1446^2 > 10^6, as the kernel's count 3 for c = 2.
  const ReferenceOrbit orbit = reference_at("2", "0", "1e20", 100);
  ASSERT_EQ(orbit.last(), 4);
  EXPECT_TRUE(orbit.escaped);
  EXPECT_EQ(orbit.period, 0);
  const long double expected[] = {0.0L, 2.0L, 6.0L, 38.0L, 1446.0L};
  for (int k = 0; k <= 4; ++k) {
    EXPECT_EQ(orbit.point[static_cast<size_t>(k)].x(), expected[k]) << k;
    EXPECT_EQ(orbit.point[static_cast<size_t>(k)].y(), 0.0L) << k;
  }
  EXPECT_EQ(orbit.quiet.size(), orbit.point.size());
}

TEST(ReferenceOrbit, PointsAreTheMpfrOrbitRounded) {
  const DeepCase c = deep_test::near_i(60, 64, 48);
  const DeepView view = make_deep_view(c);
  ReferenceOrbit orbit;
  ASSERT_TRUE(compute_reference(view, 65534, orbit));
  ASSERT_TRUE(orbit.escaped);
  // The same orbit at 256 more bits, rounded to extended.
  const auto bits = static_cast<mpfr_prec_t>(view.precision + 256);
  MpfrValue cx(bits), cy(bits), x(bits), y(bits), t(bits), u(bits);
  mpfr_set_str(cx, c.center_x.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(cy, c.center_y.c_str(), 10, MPFR_RNDN);
  mpfr_set(x, cx, MPFR_RNDN);
  mpfr_set(y, cy, MPFR_RNDN);
  for (int64_t k = 1; k <= orbit.last(); ++k) {
    ASSERT_EQ(orbit.point[static_cast<size_t>(k)].x(), mpfr_get_ld(x, MPFR_RNDN)) << k;
    ASSERT_EQ(orbit.point[static_cast<size_t>(k)].y(), mpfr_get_ld(y, MPFR_RNDN)) << k;
    ASSERT_EQ(orbit.point[static_cast<size_t>(k)].twice_x, 2.0L * mpfr_get_ld(x, MPFR_RNDN)) << k;
    mpfr_mul(t, x, y, MPFR_RNDN);
    mpfr_sqr(u, y, MPFR_RNDN);
    mpfr_sqr(x, x, MPFR_RNDN);
    mpfr_sub(x, x, u, MPFR_RNDN);
    mpfr_add(x, x, cx, MPFR_RNDN);
    mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
    mpfr_add(y, t, cy, MPFR_RNDN);
  }
}

struct RepeatCase {
  std::string name;
  std::string x;
  std::string y;
  int64_t period;       // 0: none expected; -1: some period expected
  int64_t cycle_start;  // where the repeated stretch starts; -1: do not check
};
void PrintTo(const RepeatCase& r, std::ostream* os) { *os << r.name; }

class ReferenceRepeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ReferenceRepeats, StoredUpToTheFirstExactRepeat) {
  const RepeatCase& r = GetParam();
  constexpr int32_t limit = 20000;
  const ReferenceOrbit orbit = reference_at(r.x, r.y, "1e30", limit);
  if (r.period > 0) {
    EXPECT_EQ(orbit.period, r.period);
  }
  if (r.period < 0) {
    EXPECT_GT(orbit.period, 0);
  }
  if (r.period == 0) {
    EXPECT_EQ(orbit.period, 0);
  }
  if (r.cycle_start >= 0) {
    EXPECT_EQ(orbit.cycle_start, r.cycle_start);
  }
  EXPECT_FALSE(orbit.escaped);
  if (orbit.period > 0) {
    // Past the first period of the cycle every point is the point one
    // period earlier, bit for bit, over a few thousand points; every place
    // is taken back into that first period.
    EXPECT_GE(orbit.last(), 4095);
    for (int64_t k = orbit.cycle_start + orbit.period; k <= orbit.last(); ++k) {
      const ReferencePoint& a = orbit.point[static_cast<size_t>(k)];
      const ReferencePoint& b = orbit.point[static_cast<size_t>(k - orbit.period)];
      ASSERT_EQ(a.twice_x, b.twice_x) << k;
      ASSERT_EQ(a.twice_y, b.twice_y) << k;
      const int64_t place = orbit.place(k);
      ASSERT_GE(place, orbit.cycle_start);
      ASSERT_LT(place, orbit.cycle_start + orbit.period);
      ASSERT_EQ((k - place) % orbit.period, 0);
    }
    EXPECT_EQ(orbit.place(orbit.cycle_start), orbit.cycle_start);
  } else {
    EXPECT_EQ(orbit.last(), limit + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Centres, ReferenceRepeats,
    ::testing::Values(
        // 0, i, -1 + i, -i, -1 + i: the point at 4 repeats the one at 2.
        RepeatCase{"misiurewicz_i", "0", "1", 2, 2},
        // 0, -1, 0, -1 and 0, 0 and 0, -2, 2, 2 (the 2 at 3 repeats the one saved at 2).
        RepeatCase{"minus_one", "-1", "0", 2, 2}, RepeatCase{"origin", "0", "0", 1, 1},
        RepeatCase{"minus_two", "-2", "0", 1, 2},
        // Inside the main cardioid the MPFR orbit settles on its attracting
        // point and then repeats exactly.
        RepeatCase{"inside_the_cardioid", "-0.1", "0.2", -1, -1},
        // The cusp creeps towards 1/2 and never repeats within the limit.
        RepeatCase{"cusp", "0.25", "0", 0, -1}),
    test::ParamName());

TEST(ReferenceOrbit, NucleusCentreRepeatsWithItsPeriod) {
  int32_t period = 0;
  const DeepCase c = deep_test::on_minibrot(50, 64, 48, &period);
  ReferenceOrbit orbit;
  ASSERT_TRUE(compute_reference(make_deep_view(c), 100000, orbit));
  ASSERT_GT(orbit.period, 0);
  EXPECT_EQ(orbit.period % period, 0);
  EXPECT_LT(orbit.cycle_start, 20 * period);
}

TEST(ReferenceOrbit, Cancelled) {
  std::atomic<bool> cancel{true};
  ReferenceOrbit orbit;
  EXPECT_FALSE(compute_reference(make_deep_view(DeepCase{"0.25", "0", "1e30", 64, 48}), 100000, orbit, &cancel));
}

// The quiet bound's promise, tried on pairs close to it: a pass whose
// |a'| + |b'| is at most the bound neither escapes nor rebases.
TEST(ReferenceOrbit, QuietBoundKeepsItsPromise) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  ReferenceOrbit orbit;
  orbit.point = {ReferencePoint{}, ReferencePoint{}};
  const DeepScale k;
  int tried = 0;
  for (int i = 0; i < 200000; ++i) {
    // Reference points of every size up to the escape radius.
    const long double scale = powl(10.0L, static_cast<long double>(share(random) * 8.0 - 5.0));
    const ReferencePoint z{2.0L * unit(random) * scale, 2.0L * unit(random) * scale};
    const float bound = quiet_bound(z.x(), z.y());
    if (!(bound > 0.0f)) continue;
    // A delta with |a| + |b| just below or at the bound.
    const long double d = static_cast<long double>(bound) * (1.0L - share(random) * 1e-3L);
    const long double t = share(random);
    const long double a = (unit(random) < 0 ? -1 : 1) * d * t;
    const long double b = (unit(random) < 0 ? -1 : 1) * d * (1.0L - t);
    if (!(fabsl(a) + fabsl(b) <= static_cast<long double>(bound))) continue;
    orbit.point[1] = z;
    DeepOrbitState s;
    s.m = 1;
    long double modulus2 = 0.0L;
    ASSERT_FALSE(finish_pass(orbit, k, s, a, b, modulus2)) << z.x() << " " << z.y() << " " << a << " " << b;
    ASSERT_EQ(s.m, 1) << "rebased: " << z.x() << " " << z.y() << " " << a << " " << b;
    ++tried;
  }
  EXPECT_GT(tried, 100000);
}


// The block bound's promise, tried on the orbits of views that take every
// road (escaping and periodic references, the real axis, the ceiling): from
// a point whose fl(|re| + |im|) of delta is at the block bound, with offsets
// up to the orbit's offset bound, none of the next deep_block_passes passes
// escapes or rebases.
TEST(ReferenceOrbit, BlockBoundKeepsItsPromise) {
  const DeepCase views[] = {deep_test::near_i(20, 64, 48), deep_test::on_minibrot(50, 64, 48),
                            DeepCase{"-1.9", "0", "1e30", 64, 48}, DeepCase{"-2.0000000001", "0", "1e9", 64, 48},
                            DeepCase{"-0.743643887037151", "0.13182590420533", "1e13", 64, 48}};
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (const DeepCase& c : views) {
    ReferenceOrbit orbit;
    ASSERT_TRUE(compute_reference(make_deep_view(c), 20000, orbit));
    ASSERT_EQ(orbit.block_quiet.size(), orbit.point.size());
    const DeepScale k;
    int tried = 0;
    for (int i = 0; i < 20000; ++i) {
      const auto m = static_cast<int64_t>(share(random) * static_cast<double>(orbit.last()));
      const float bound = orbit.block_quiet[static_cast<size_t>(m)];
      if (!(bound > 0.0f)) continue;
      ASSERT_LE(m + deep_block_passes, orbit.last());
      // delta at the bound, offsets up to the offset bound, any signs.
      const long double d = static_cast<long double>(bound) * (1.0L - share(random) * 1e-6L);
      const long double t = share(random);
      DeepOrbitState s;
      s.m = m;
      s.wr = (unit(random) < 0 ? -1 : 1) * d * t;
      s.wi = (unit(random) < 0 ? -1 : 1) * d * (1.0L - t);
      if (!(fabsl(s.wr) + fabsl(s.wi) <= static_cast<long double>(bound))) continue;
      const long double e = orbit.offset_bound * (1.0L - share(random) * 1e-3L);
      const long double f = share(random);
      const long double p = (unit(random) < 0 ? -1 : 1) * e * f;
      const long double q = (unit(random) < 0 ? -1 : 1) * e * (1.0L - f);
      for (int32_t j = 1; j <= deep_block_passes; ++j) {
        long double modulus2 = 0.0L;
        ASSERT_FALSE(deep_pass(orbit, k, s, p, q, modulus2)) << c.center_x << " m " << m << " pass " << j;
        ASSERT_EQ(s.m, m + j) << "rebased: " << c.center_x << " m " << m << " pass " << j;
      }
      ++tried;
    }
    EXPECT_GT(tried, 1000) << c.center_x;
  }
}

}  // namespace
}  // namespace zeno
