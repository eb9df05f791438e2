#pragma once
// What the benchmarks share: the kernel benchmarks' filament points and the
// clocks of the whole-picture benchmarks.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "engine/kernel.hpp"
#include "engine/kernel_fast.hpp"

namespace zeno::bench {

// Points of one row of the boundary-heavy view (-1.768778510238,
// -0.001738899448 at 1.7592186e10, 640 wide) that escape after 300 passes or
// more: they never repeat, so cycle detection saves nothing on them.
inline const std::vector<KernelPoint>& filament_points() {
  static const std::vector<KernelPoint> points = [] {
    constexpr int32_t limit = 65534;
    std::vector<KernelPoint> out;
    const double cx = -1.768778510238;
    const double cy = -0.001738899448;
    const double spacing = 2.5 / (640 * 1.7592186e10);
    for (int c = 0; c < 640 && out.size() < 96; c += 3) {
      KernelPoint p{cx + (c - 320) * spacing, cy + 37 * spacing};
      int32_t count = 0;
      float ev = 0.0f;
      float fa = 0.0f;
      iterate_point(p.c_re, p.c_im, limit, count, ev, fa, -1);
      if (count >= 300 && count < limit) out.push_back(p);
    }
    return out;
  }();
  return points;
}

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the whole process: with one thread at work, that thread's.
inline double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall-clock and CPU seconds of a run, or the best of several.
struct Timing {
  double wall = 1e300;
  double cpu = 1e300;
  void keep_best(const Timing& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

}  // namespace zeno::bench
