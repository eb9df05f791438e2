// The deep engine's speed, on one thread:
//
// 1. Kernel: iterations per second of the deep per-pixel loop (the fast path
//    and the plain loop) against the standard fast kernel's (interleaved
//    lanes) on the same machine, in the same run, and TSC cycles per
//    iteration of the thread's CPU time. The deep pixels lie on a view at 10^100 near c = i (and on
//    one at 10^4900, where deltas are carried scaled); the standard points
//    are the filament points of the kernel benchmark. All escape after a few
//    hundred to a few thousand passes, so no repeat detection helps either.
// 2. Pictures: whole 640 x 480 deep pictures at 10^50, 10^100 and 10^300,
//    near c = i, centred on a minibrot, and on the real axis in the antenna
//    (where the reference runs the whole limit), at the default iteration
//    limit: the reference orbit's time, the pixels' time and the reference's
//    share. Interior pixels count the whole limit, as in the run log, also
//    when an exact repeat ended them early (so "M it/s" can exceed the
//    kernel's rate).
//
//   zeno_deep_bench [--repeat R] [--no-pictures]
//
// Times are thread CPU times (the machine may be shared), each the best of
// R runs.

#include <x86intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "deep/deep_support.hpp"
#include "engine/deep/deep_pixel.hpp"
#include "engine/fpu.hpp"
#include "engine/kernel.hpp"
#include "engine/kernel_fast.hpp"

namespace {

using namespace zeno;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// TSC ticks per second, from the wall clock over a short busy interval.
double tsc_hertz() {
  timespec a{};
  timespec b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  const uint64_t t0 = __rdtsc();
  do {
    clock_gettime(CLOCK_MONOTONIC, &b);
  } while ((b.tv_sec - a.tv_sec) * 1000000000L + (b.tv_nsec - a.tv_nsec) < 50000000L);
  const uint64_t t1 = __rdtsc();
  const double wall = static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
  return static_cast<double>(t1 - t0) / wall;
}

struct Timing {
  double seconds = 1e300;  // best CPU time
  int64_t iterations = 0;
  void take(double s, int64_t n) {
    if (s < seconds) {
      seconds = s;
      iterations = n;
    }
  }
  double rate() const { return static_cast<double>(iterations) / seconds; }
  // TSC cycles per iteration while the thread ran.
  double cycles(double hertz) const { return seconds * hertz / static_cast<double>(iterations); }
};

struct DeepSample {
  ReferenceOrbit orbit;
  std::vector<DeepPoint> points;
  int32_t limit = 0;
};

// Pixels of a deep view spread over the picture.
DeepSample deep_sample(const DeepCase& c, int32_t limit) {
  DeepSample s;
  s.limit = limit;
  const DeepView view = make_deep_view(c);
  compute_reference(view, limit, s.orbit);
  for (int row = 1; row < c.height; row += 7) {
    for (int column = 1; column < c.width; column += 5) {
      s.points.push_back(DeepPoint{view.dc_re[static_cast<size_t>(column)], view.dc_im[static_cast<size_t>(row)]});
    }
  }
  return s;
}

void kernels(int repeat) {
  std::vector<KernelPoint> standard = bench::filament_points();
  DeepSample deep100 = deep_sample(deep_test::near_i(100, 160, 120), 100000);
  DeepSample deep4900 = deep_sample(deep_test::near_i(4900, 160, 120), 100000);
  Timing standard_fast, deep_fast, deep_plain, deep_scaled;
  for (int r = 0; r < repeat; ++r) {
    {
      const double t0 = cpu_seconds();
      int64_t n = 0;
      for (int k = 0; k < 4; ++k) {
        iterate_points(standard.data(), static_cast<int>(standard.size()), 65534, -1);
        for (const KernelPoint& p : standard) n += p.count;
      }
      standard_fast.take(cpu_seconds() - t0, n);
    }
    for (DeepSample* s : {&deep100, &deep4900}) {
      const double t0 = cpu_seconds();
      iterate_deep_points(s->orbit, s->points.data(), static_cast<int>(s->points.size()), s->limit, -1);
      int64_t n = 0;
      for (const DeepPoint& p : s->points) n += p.count;
      (s == &deep100 ? deep_fast : deep_scaled).take(cpu_seconds() - t0, n);
    }
    {
      const double t0 = cpu_seconds();
      int64_t n = 0;
      for (DeepPoint p : deep100.points) {
        iterate_deep_point(deep100.orbit, p, deep100.limit, -1);
        n += p.count;
      }
      deep_plain.take(cpu_seconds() - t0, n);
    }
  }
  const double hertz = tsc_hertz();
  std::printf("Kernels, one thread (best of %d; TSC %.2f GHz):\n", repeat, hertz / 1e9);
  std::printf("  %-44s %10s %12s %8s\n", "", "M iter/s", "TSC/iter", "ratio");
  auto row = [&](const char* name, const Timing& t) {
    std::printf("  %-44s %10.1f %12.2f %8.2f\n", name, t.rate() / 1e6, t.cycles(hertz), t.rate() / standard_fast.rate());
  };
  row("standard fast kernel (3 interleaved lanes)", standard_fast);
  row("deep fast path, 10^100 near i", deep_fast);
  row("deep fast path, 10^4900 near i (scaled)", deep_scaled);
  row("deep plain loop, 10^100 near i", deep_plain);
  std::fflush(stdout);
}

void pictures(int repeat) {
  std::printf("\nPictures 640 x 480, one thread, default iteration limit (best of %d):\n", repeat);
  std::printf("  %-16s %7s %9s %10s %9s %9s %12s %7s\n", "view", "limit", "ref len", "ref s", "pixels s", "share",
              "iterations", "M it/s");
  struct Named {
    std::string name;
    DeepCase c;
  };
  std::vector<Named> views;
  for (const int k : {50, 100, 300}) views.push_back({"near i 1e" + std::to_string(k), deep_test::near_i(k, 640, 480)});
  for (const int k : {50, 100, 300}) {
    views.push_back({"minibrot 1e" + std::to_string(k), deep_test::on_minibrot(k, 640, 480)});
  }
  // On the real axis in the antenna: the reference never escapes and never
  // repeats, so it runs the whole limit (the reference's worst case).
  for (const int k : {100, 300}) {
    views.push_back({"antenna 1e" + std::to_string(k), DeepCase{"-1.9", "0", "1e" + std::to_string(k), 640, 480}});
  }
  {
    for (const Named& v : views) {
      const DeepCase& c = v.c;
      const DeepView view = make_deep_view(c);
      DeepRule rule;
      rule.iteration_limit = default_deep_iteration_limit(view);
      rule.spacing = view.spacing;
      AngleTable angles;
      double best_reference = 1e300;
      double best_pixels = 1e300;
      int64_t total = 0;
      size_t length = 0;
      for (int r = 0; r < repeat; ++r) {
        ReferenceOrbit orbit;
        double t0 = cpu_seconds();
        compute_reference(view, rule.iteration_limit, orbit);
        best_reference = std::min(best_reference, cpu_seconds() - t0);
        length = orbit.point.size();
        std::vector<PixelDecision> out(static_cast<size_t>(c.width));
        total = 0;
        t0 = cpu_seconds();
        for (int row = 0; row < c.height; ++row) {
          decide_deep_pixels(orbit, view.dc_re.data(), view.dc_im[static_cast<size_t>(row)], c.width, rule, angles,
                             out.data());
          for (const PixelDecision& d : out) total += d.iterations;
        }
        best_pixels = std::min(best_pixels, cpu_seconds() - t0);
      }
      const std::string& name = v.name;
      std::printf("  %-16s %7d %9zu %10.4f %9.3f %8.2f%% %12lld %7.1f\n", name.c_str(), rule.iteration_limit, length,
                  best_reference, best_pixels, 100.0 * best_reference / (best_reference + best_pixels),
                  static_cast<long long>(total), static_cast<double>(total) / best_pixels / 1e6);
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  bool with_pictures = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-pictures") == 0) {
      with_pictures = false;
    } else {
      std::fprintf(stderr, "usage: zeno_deep_bench [--repeat R] [--no-pictures]\n");
      return 2;
    }
  }
  ensure_extended_precision();
  kernels(repeat);
  if (with_pictures) pictures(repeat);
  return 0;
}
