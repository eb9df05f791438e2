#pragma once
// What the fuzz targets share: a check that stops the run with the failing
// property, so that libFuzzer keeps the input and the corpus replay fails.

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zeno::fuzz {

[[noreturn]] inline void fail(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

// |a - b| within `relative` of the larger magnitude (equal zeros pass).
template <typename T>
bool close(T a, T b, long double relative) {
  const long double scale = std::fmax(std::fabs(static_cast<long double>(a)), std::fabs(static_cast<long double>(b)));
  return std::fabs(static_cast<long double>(a) - static_cast<long double>(b)) <= relative * scale;
}

}  // namespace zeno::fuzz

#define ZENO_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::zeno::fuzz::fail(#condition, __FILE__, __LINE__))
