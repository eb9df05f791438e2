// The interior certificate: it never calls an escaping orbit bounded, every
// point it ends runs to the limit in the plain loop, it does end slowly
// settling orbits early, and no block of the fast kernel ends on an
// infinity or a NaN on the benchmark views.

#include "engine/kernel_certificate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "engine/kernel.hpp"
#include "engine/kernel_fast.hpp"
#include "engine/pixel.hpp"

namespace zeno {
namespace {

constexpr int32_t limit = 65534;

int32_t plain_count(double c_re, double c_im, int32_t lim = limit) {
  int32_t count = 0;
  float ev = 0.0f;
  float fa = 0.0f;
  iterate_point(c_re, c_im, lim, count, ev, fa, -1);
  return count;
}

struct Point {
  double c_re;
  double c_im;
};

// Angles that are far from every fraction with a small denominator (the
// multiples of the golden ratio): at rational angles bulbs sit on the
// boundary, and a point just outside would lie inside one.
double golden_turn(int k) {
  const double f = k * 0.6180339887498949;
  return 2 * std::numbers::pi * (f - std::floor(f));
}

// Points just outside the main cardioid, c(t) = e^{it}/2 - e^{2it}/4, moved
// outwards along the normal by `gap`.
std::vector<Point> outside_the_cardioid(double gap) {
  std::vector<Point> out;
  for (int k = 1; k < 40; ++k) {
    const double t = golden_turn(k);
    const double re = 0.5 * std::cos(t) - 0.25 * std::cos(2 * t);
    const double im = 0.5 * std::sin(t) - 0.25 * std::sin(2 * t);
    // The normal: the tangent (c'(t)) turned by -90 degrees.
    const double tr = -0.5 * std::sin(t) + 0.5 * std::sin(2 * t);
    const double ti = 0.5 * std::cos(t) - 0.5 * std::cos(2 * t);
    const double n = std::hypot(tr, ti);
    out.push_back(Point{re + gap * ti / n, im - gap * tr / n});
  }
  return out;
}

// Points just outside the period-2 disk |c + 1| = 1/4.
std::vector<Point> outside_the_period_two_disk(double gap) {
  std::vector<Point> out;
  for (int k = 1; k < 13; ++k) {
    const double t = golden_turn(k);
    out.push_back(Point{-1.0 + (0.25 + gap) * std::cos(t), (0.25 + gap) * std::sin(t)});
  }
  return out;
}

// Escaping points next to non-escaping ones on rows across the period-93
// minibrot.
std::vector<Point> beside_the_period_93_minibrot() {
  std::vector<Point> out;
  const double cx = -1.7687889447;
  const double cy = -0.0017758242;
  const double step = 4e-9;
  for (const double dy : {-1.2e-7, 0.0, 0.9e-7}) {
    int32_t before = plain_count(cx - 120 * step, cy + dy);
    for (int i = -119; i <= 120 && out.size() < 40; ++i) {
      const double re = cx + i * step;
      const int32_t now = plain_count(re, cy + dy);
      if ((now < limit) != (before < limit)) out.push_back(now < limit ? Point{re, cy + dy} : Point{re - step, cy + dy});
      before = now;
    }
  }
  return out;
}

struct EscapingSet {
  std::string name;
  std::vector<Point> points;
};

void PrintTo(const EscapingSet& s, std::ostream* os) { *os << s.name; }

std::vector<EscapingSet> escaping_sets() {
  return {
      {"outside_the_cardioid_by_1e_4", outside_the_cardioid(1e-4)},
      {"outside_the_cardioid_by_3e_6", outside_the_cardioid(3e-6)},
      {"outside_the_period_two_disk_by_1e_5", outside_the_period_two_disk(1e-5)},
      // Escapes after tens of thousands of passes, creeping past the
      // parabolic fixed point 1/2.
      {"beyond_the_cusp", {{0.25 + 1e-8, 0.0}, {0.25 + 4e-8, 0.0}, {0.25 + 3e-7, 0.0}, {0.25 + 2e-8, 1e-9}}},
      // Beside the parabolic point -3/4, where the cardioid meets the disk.
      {"beside_minus_three_quarters", {{-0.75, 1e-4}, {-0.75, 2e-4}, {-0.75, 1.5e-4}, {-0.75001, 1e-4}}},
      {"beside_the_period_93_minibrot", beside_the_period_93_minibrot()},
  };
}

class CertificateOnEscapingOrbits : public ::testing::TestWithParam<EscapingSet> {};

// The certificate is asked about iterates all along the orbits of points
// that the plain loop shows escaping, with periods that fit the region and
// with the search the kernel makes; it must never prove one bounded. The
// fast kernel gives the plain results for them and ends none by a
// certificate.
TEST_P(CertificateOnEscapingOrbits, NeverCallsThemBounded) {
  const EscapingSet& set = GetParam();
  int escaping = 0;
  std::vector<KernelPoint> batch;
  for (const Point& c : set.points) {
    const int32_t count = plain_count(c.c_re, c.c_im);
    if (count >= limit) continue;
    ++escaping;
    batch.push_back(KernelPoint{c.c_re, c.c_im});
    Iterate z = start_iterate(c.c_re, c.c_im);
    for (int32_t n = 1; n < count; ++n) {
      iteration_step(z, c.c_re, c.c_im);
      // Along the orbit, and at every one of its last passes.
      if (n % 211 != 0 && n < count - 40) continue;
      for (const int32_t period : {1, 2, 3, 4, 93, 279}) {
        ASSERT_FALSE(certify_bounded_orbit(z.x, z.y, c.c_re, c.c_im, CertificateSearch{period}).bounded)
            << c.c_re << " " << c.c_im << " pass " << n << " period " << period;
      }
      ASSERT_FALSE(certify_bounded_orbit(z.x, z.y, c.c_re, c.c_im, CertificateSearch{0, 4096, 1e-3L}).bounded)
          << c.c_re << " " << c.c_im << " pass " << n;
    }
  }
  EXPECT_GE(escaping, 3) << "too few points of the set escape to test anything";

  ASSERT_TRUE(iterate_points(batch.data(), static_cast<int>(batch.size()), limit, 0));
  for (const KernelPoint& p : batch) {
    EXPECT_EQ(p.count, plain_count(p.c_re, p.c_im)) << p.c_re << " " << p.c_im;
    EXPECT_NE(p.ending, KernelEnding::certificate) << p.c_re << " " << p.c_im;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, CertificateOnEscapingOrbits, ::testing::ValuesIn(escaping_sets()),
                         [](const auto& info) { return info.param.name; });

// The parabolic points themselves never escape; whatever ends them, the
// fast kernel reports the limit, as the plain loop does.
TEST(InteriorCertificate, ParabolicPointsRunToTheLimit) {
  for (const Point c : {Point{0.25, 0.0}, Point{-0.75, 0.0}}) {
    ASSERT_EQ(plain_count(c.c_re, c.c_im), limit);
    KernelPoint p{c.c_re, c.c_im};
    ASSERT_TRUE(iterate_points(&p, 1, limit, 0));
    EXPECT_EQ(p.count, limit);
    EXPECT_EQ(p.escape_value, static_cast<float>(limit + 1));
  }
}

struct Grid {
  std::string name;
  double center_x;
  double center_y;
  double spacing;
};

void PrintTo(const Grid& g, std::ostream* os) { *os << g.name; }

class CertifiedPoints : public ::testing::TestWithParam<Grid> {};

// Every point the fast kernel ends by a certificate runs to the limit in
// the plain loop; and on these grids the certificate ends many points early.
TEST_P(CertifiedPoints, RunToTheLimitInThePlainLoop) {
  const Grid& g = GetParam();
  constexpr int side = 20;
  std::vector<KernelPoint> points;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      points.push_back(KernelPoint{g.center_x + (c - side / 2) * g.spacing, g.center_y + (side / 2 - r) * g.spacing});
  ASSERT_TRUE(iterate_points(points.data(), static_cast<int>(points.size()), limit, 0));
  int certified = 0;
  int64_t passes_saved = 0;
  for (const KernelPoint& p : points) {
    if (p.ending != KernelEnding::certificate) continue;
    ++certified;
    passes_saved += limit - p.passes_made;
    int32_t count = 0;
    float ev = 0.0f;
    float fa = 0.0f;
    iterate_point(p.c_re, p.c_im, limit, count, ev, fa, 0);
    ASSERT_EQ(count, limit) << p.c_re << " " << p.c_im;
    EXPECT_EQ(p.count, limit);
    EXPECT_EQ(p.escape_value, ev);
  }
  EXPECT_GE(certified, side * side / 10) << "the certificate ended too few points to tell";
  EXPECT_GT(passes_saved, int64_t{certified} * limit / 2) << "certified points should end early";
}

INSTANTIATE_TEST_SUITE_P(
    Grids, CertifiedPoints,
    ::testing::Values(Grid{"period_93_minibrot", -1.7687889447, -0.0017758242, 3.3e-8},
                      Grid{"period_11_minibrot", -0.5618416, 0.6769864, 1.5e-6},
                      // Inside the main cardioid near its edge: the quick
                      // tests would settle these, the kernel never sees them.
                      Grid{"inside_the_cardioid_edge", -0.55, 0.58, 2e-3}),
    [](const auto& info) { return info.param.name; });

// A proven disk is what it claims: run the orbit on for a while from a
// certified iterate; it stays within |z| <= 4 and never escapes.
TEST(InteriorCertificate, ProvesAnAttractingCycleThatDoesNotRepeatExactly) {
  const double cr = -0.5618416;
  const double ci = 0.6769864;
  Iterate z = start_iterate(cr, ci);
  bool proven = false;
  for (int32_t n = 1; n <= 20000 && !proven; ++n) {
    iteration_step(z, cr, ci);
    if (n % 500 == 0) proven = certify_bounded_orbit(z.x, z.y, cr, ci, CertificateSearch{0, 4096, 1e-6L}).bounded;
  }
  ASSERT_TRUE(proven);
  for (int32_t n = 0; n < 100000; ++n) {
    iteration_step(z, cr, ci);
    ASSERT_LE(squared_modulus(z), 16.0L);
  }
}

// The proof on its own: a disk that does not hold the iterate, or that
// reaches beyond |z| <= 4, proves nothing, whatever else holds; a failed
// proof given the estimate moves its centre closer to the cycle.
TEST(InteriorCertificate, ProvesOnlyADiskThatHoldsTheIterateAndStaysInside) {
  const double cr = -0.5618416;
  const double ci = 0.6769864;
  Iterate z = start_iterate(cr, ci);
  for (int32_t n = 1; n <= 20000; ++n) iteration_step(z, cr, ci);
  const CycleEstimate cycle = estimate_cycle(z.x, z.y, cr, ci, CertificateSearch{0, 4096, 1e-6L});
  ASSERT_EQ(cycle.period, 11);
  ASSERT_LT(cycle.gain, 1.0);
  ASSERT_GT(cycle.reach, cycle.floor);
  const double r0 = disk_radius_for(z.x, z.y, cycle);
  ASSERT_TRUE(prove_disk_maps_into_itself(z.x, z.y, cr, ci, 11, cycle.centre_x, cycle.centre_y, r0));

  // The same disk for an iterate just outside it.
  EXPECT_FALSE(prove_disk_maps_into_itself(cycle.centre_x + 2 * r0, cycle.centre_y, cr, ci, 11, cycle.centre_x,
                                           cycle.centre_y, r0));
  // A disk so large that some pass takes it beyond |z| <= 4.
  EXPECT_FALSE(prove_disk_maps_into_itself(z.x, z.y, cr, ci, 11, cycle.centre_x, cycle.centre_y, 3.0));
  // A wrong period, and no disk at all.
  EXPECT_FALSE(prove_disk_maps_into_itself(z.x, z.y, cr, ci, 5, cycle.centre_x, cycle.centre_y, r0));
  EXPECT_FALSE(prove_disk_maps_into_itself(z.x, z.y, cr, ci, 11, cycle.centre_x, cycle.centre_y, 0.0));

  // A centre put off the cycle: the proof around it fails, and the Newton
  // step it takes brings the centre back near the cycle.
  CycleEstimate off = cycle;
  off.centre_x += 1e-9L;
  ASSERT_FALSE(prove_disk_maps_into_itself(off.centre_x, off.centre_y, cr, ci, 11, off.centre_x, off.centre_y,
                                           1e-12, &off));
  EXPECT_LT(distance_from_centre(off.centre_x, off.centre_y, cycle.centre_x, cycle.centre_y), 1e-13);
}

// Orbits near the period-93 minibrot that linger by its cycle before they
// settle on a satellite cycle of a multiple of the period: the lane gives
// the first cycle up when the orbit stops winding in on it, and the
// satellite's cycle is proven later, long before the limit.
TEST(InteriorCertificate, GivesUpACycleTheOrbitLeavesAndProvesTheOneItSettlesOn) {
  for (const Point c : {Point{-1.7687885552957032, -0.001775902325}, Point{-1.768788572385547, -0.0017758876765624999},
                        Point{-1.7687886785867188, -0.0017756288874999999}}) {
    ASSERT_EQ(plain_count(c.c_re, c.c_im), limit) << c.c_re << " " << c.c_im;
    KernelPoint p{c.c_re, c.c_im};
    ASSERT_TRUE(iterate_points(&p, 1, limit, 0));
    EXPECT_EQ(p.count, limit);
    EXPECT_EQ(p.ending, KernelEnding::certificate) << c.c_re << " " << c.c_im;
    EXPECT_LT(p.passes_made, limit / 2) << c.c_re << " " << c.c_im;
  }
}

// The benchmark views, a few rows each through the batch decision: no block
// of the fast kernel ends on an infinity or a NaN (the blocks are short
// enough that escaping orbits stay finite).
TEST(FastKernel, NoBlockEndsOnAnInfinityOrNaNOnTheBenchmarkViews) {
  struct View {
    int width;
    double center_x;
    double center_y;
    double magnification;
  };
  const View views[] = {
      {1280, -0.7454298994, 0.11300779474, 0.9},
      {640, -1.768778510238, -0.001738899448, 1.7592186e10},
      {640, -0.5618416, 0.6769864, 7.0e4},
      {640, -1.7687889447, -0.0017758242, 3.2e6},
  };
  AngleTable angles;
  for (const View& v : views) {
    const double spacing = 2.5 / (v.width * static_cast<double>(static_cast<float>(v.magnification)));
    PixelRule rule;
    rule.iteration_limit = v.width == 1280 ? 343 : limit;
    rule.angle = 0;
    std::vector<double> xs(static_cast<std::size_t>(v.width));
    for (int c = 0; c < v.width; ++c) xs[static_cast<std::size_t>(c)] = v.center_x + (c - v.width / 2) * spacing;
    std::vector<PixelDecision> out(static_cast<std::size_t>(v.width));
    for (const int row : {-150, -40, 0, 25, 110}) {
      ASSERT_TRUE(decide_pixels(xs.data(), v.center_y + row * spacing, v.width, rule, angles, out.data()));
    }
  }
  EXPECT_EQ(kernel_nonfinite_block_ends(), 0u);
}

}  // namespace
}  // namespace zeno
