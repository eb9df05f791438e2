// The escape iteration kernels: iterations per second of the plain
// reference loop and of the fast kernel, one point at a time and three
// interleaved, and TSC cycles per iteration: "tsc/iteration" from the
// wall-clock TSC, "cpu-tsc/iteration" from the thread's CPU time at the TSC
// rate (the one to read when other work shares the machine).
//
// The points lie in the filaments of a deep view: they escape after a few
// hundred to a few thousand passes and never repeat, so cycle detection
// saves nothing here and the numbers are the kernels' raw speed.

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench_support.hpp"
#include "engine/kernel.hpp"
#include "engine/kernel_fast.hpp"

namespace zeno {
namespace {

using bench::filament_points;

constexpr int32_t limit = 65534;

// TSC ticks per second, measured once against the steady clock.
double tsc_rate() {
  static const double rate = [] {
    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t c0 = __rdtsc();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(200)) {
    }
    const uint64_t c1 = __rdtsc();
    return static_cast<double>(c1 - c0) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }();
  return rate;
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void report(benchmark::State& state, int64_t iterations, uint64_t tsc, double cpu_seconds) {
  state.counters["iterations/s"] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsRate);
  state.counters["tsc/iteration"] = static_cast<double>(tsc) / static_cast<double>(iterations);
  state.counters["cpu-tsc/iteration"] = cpu_seconds * tsc_rate() / static_cast<double>(iterations);
}

// One point at a time through a kernel with iterate_point's signature.
using SinglePointKernel = void (*)(double, double, int32_t, int32_t&, float&, float&, int32_t);

template <SinglePointKernel kernel>
void BM_SinglePoint(benchmark::State& state) {
  const auto& points = filament_points();
  int64_t iterations = 0;
  uint64_t tsc = 0;
  tsc_rate();
  const double cpu0 = thread_cpu_seconds();
  for (auto _ : state) {
    const uint64_t t0 = __rdtsc();
    for (const KernelPoint& p : points) {
      int32_t count = 0;
      float ev = 0.0f;
      float fa = 0.0f;
      kernel(p.c_re, p.c_im, limit, count, ev, fa, -1);
      iterations += count;
    }
    tsc += __rdtsc() - t0;
  }
  report(state, iterations, tsc, thread_cpu_seconds() - cpu0);
}
BENCHMARK(BM_SinglePoint<iterate_point>)->Name("BM_PlainSinglePoint")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SinglePoint<iterate_point_fast>)->Name("BM_FastSinglePoint")->Unit(benchmark::kMillisecond);

void BM_FastInterleaved(benchmark::State& state) {
  std::vector<KernelPoint> points = filament_points();
  int64_t iterations = 0;
  uint64_t tsc = 0;
  tsc_rate();
  const double cpu0 = thread_cpu_seconds();
  for (auto _ : state) {
    const uint64_t t0 = __rdtsc();
    iterate_points(points.data(), static_cast<int>(points.size()), limit, -1);
    tsc += __rdtsc() - t0;
    for (const KernelPoint& p : points) iterations += p.count;
  }
  report(state, iterations, tsc, thread_cpu_seconds() - cpu0);
}
BENCHMARK(BM_FastInterleaved)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeno

BENCHMARK_MAIN();
