#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/deep/perturb.hpp"
#include "engine/deep/perturb_pass.hpp"
#include "engine/fpu.hpp"
#include "engine/kernel.hpp"

namespace zeno {

namespace {

// Passes of one register run at most, so that the cancellation flag and the
// repeat test are looked at now and then even on a long quiet stretch.
constexpr int32_t longest_run = 1 << 16;

// Passes between two looks at the cancellation flag, at least.
constexpr int32_t passes_between_looks = 4096;

// What the register loops read and write.
struct PassBlock {
  long double wr = 0.0L;  // delta 2^S, in and out
  long double wi = 0.0L;
  long double ps = 0.0L;  // dc 2^S
  long double qs = 0.0L;
  long double down = 1.0L;  // 2^-S
  // Below this |x| + |y| no pass can escape: |x| + |y| < 999 (rounded)
  // makes x*x + y*y at most 999.0000001^2 < 10^6, and every rounding of the
  // exact test only adds a few units in the 64th bit.
  float escape_bound = 999.0f;
};

// Why a register loop stopped.
enum Exit : int32_t { ran_all = 0, may_escape = 1, may_rebase = 2 };

// The end of a pass in both loops, with a' b' on top of the stack and the
// rest of the loop's values under them; %[r] and %[k] point at the old
// point[m] and its quiet bound, and step on to the new ones first.
//
// Quiet: d = |a'| + |b'| at most the point's quiet bound, so that the pass
// can neither escape nor rebase (reference.cpp). Otherwise l = |x| + |y|
// with z = (X' + a', Y' + b'): below 999 it cannot escape; not below d it
// does not rebase; either doubt stops the loop, and the caller finishes the
// pass exactly. The comparisons take the carry of fcomip, which an
// unordered pair sets too, so a NaN only ever leads to the exact test.
#define ZENO_PASS_END                                                 \
  "add %[step], %[r]\n\t"                                              \
  "add %[kstep], %[k]\n\t"                                             \
  "fld %%st(0)\n\t"                                                    \
  "fabs\n\t"                                                           \
  "fld %%st(2)\n\t"                                                    \
  "fabs\n\t"                                                           \
  "faddp %%st, %%st(1)\n\t" /* d a' b' ... */                         \
  "flds 0(%[k])\n\t"                                                   \
  "fcomip %%st(1), %%st\n\t" /* quiet bound < d, or unordered */      \
  "jb 5f\n\t"                                                          \
  "fstp %%st(0)\n\t"                                                   \
  "dec %[n]\n\t"                                                       \
  "jnz 1b\n\t"                                                         \
  "jmp 9f\n"                                                           \
  "5:\n\t"                                                             \
  "fldt 0(%[r])\n\t"                                                   \
  "fadd %%st(2), %%st\n\t" /* x = X' + a' */                          \
  "fabs\n\t"                                                           \
  "fldt %c[y](%[r])\n\t"                                               \
  "fadd %%st(4), %%st\n\t" /* y = Y' + b' */                          \
  "fabs\n\t"                                                           \
  "faddp %%st, %%st(1)\n\t" /* l d a' b' ... */                       \
  "flds %c[bound](%[blk])\n\t"                                         \
  "fcomip %%st(1), %%st\n\t" /* 999 <= l, or unordered */             \
  "jbe 2f\n\t"                                                         \
  "fcomip %%st(1), %%st\n\t" /* l < d, or unordered */                \
  "fstp %%st(0)\n\t"                                                   \
  "jb 3f\n\t"                                                          \
  "dec %[n]\n\t"                                                       \
  "jnz 1b\n\t"                                                         \
  "jmp 9f\n"                                                           \
  "2:\n\t"                                                             \
  "fstp %%st(0)\n\t"                                                   \
  "fstp %%st(0)\n\t"                                                   \
  "mov $1, %[exit]\n\t"                                                \
  "jmp 9f\n"                                                           \
  "3:\n\t"                                                             \
  "mov $2, %[exit]\n"                                                  \
  "9:\n\t"

#define ZENO_OPERANDS                                                                                   \
  : [r] "+r"(ref), [k] "+r"(quiet), [n] "+r"(remaining), [exit] "+r"(exit)                              \
  : [blk] "r"(&blk), [wr] "i"(offsetof(PassBlock, wr)), [wi] "i"(offsetof(PassBlock, wi)),              \
    [ps] "i"(offsetof(PassBlock, ps)), [qs] "i"(offsetof(PassBlock, qs)),                               \
    [down] "i"(offsetof(PassBlock, down)), [bound] "i"(offsetof(PassBlock, escape_bound)),              \
    [y] "i"(offsetof(ReferencePoint, y)), [step] "i"(sizeof(ReferencePoint)), [kstep] "i"(sizeof(float)) \
  : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// Runs at most `passes` passes (at least one) of a pixel of an unscaled view
// (S = 0, so delta = (wr, wi) and dc = (ps, qs)), starting against the
// reference point `ref` (point[m]) whose quiet bound is at `quiet`, with
// a, b, p, q in the x87 registers and at most four temporaries. Each pass
// performs the operations of deep_pass(), where the multiplications by
// 2^0 = 1 change nothing. Stops after a pass that might escape or rebase,
// with that pass's delta' in the block; the caller finishes it with
// finish_pass().
//
// AT&T operand order: "fsubrp %st, %st(1)" computes st(1) - st(0) (the
// assembler's historic swap of fsub/fsubr in the popping forms), so the
// stack [v*b, u*a] gives u*a - v*b.
Exit run_unscaled(PassBlock& blk, const ReferencePoint* ref, const float* quiet, int32_t passes, int32_t& done) {
  int32_t remaining = passes;
  int32_t exit = ran_all;
  asm volatile(
      "fldt %c[qs](%[blk])\n\t"
      "fldt %c[ps](%[blk])\n\t"
      "fldt %c[wi](%[blk])\n\t"
      "fldt %c[wr](%[blk])\n\t"     // a b p q
      ".p2align 4\n"
      "1:\n\t"
      "fldt 0(%[r])\n\t"            // X a b p q
      "fadd %%st(0), %%st\n\t"
      "fadd %%st(1), %%st\n\t"      // u a b p q
      "fldt %c[y](%[r])\n\t"        // Y u a b p q
      "fadd %%st(0), %%st\n\t"
      "fadd %%st(3), %%st\n\t"      // v u a b p q
      "fld %%st(1)\n\t"
      "fmul %%st(3), %%st\n\t"      // ua v u a b p q
      "fld %%st(1)\n\t"
      "fmul %%st(5), %%st\n\t"      // vb ua v u a b p q
      "fsubrp %%st, %%st(1)\n\t"    // ua-vb v u a b p q
      "fadd %%st(5), %%st\n\t"      // a' v u a b p q
      "fxch %%st(3)\n\t"            // a v u a' b p q
      "fmulp %%st, %%st(1)\n\t"     // va u a' b p q
      "fxch %%st(3)\n\t"            // b u a' va p q
      "fmulp %%st, %%st(1)\n\t"     // ub a' va p q
      "faddp %%st, %%st(2)\n\t"     // a' ub+va p q
      "fxch %%st(1)\n\t"
      "fadd %%st(3), %%st\n\t"      // b' a' p q
      "fxch %%st(1)\n\t"            // a' b' p q
      ZENO_PASS_END
      "fstpt %c[wr](%[blk])\n\t"
      "fstpt %c[wi](%[blk])\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      ZENO_OPERANDS);
  done = exit == ran_all ? passes : passes - remaining + 1;
  return static_cast<Exit>(exit);
}

// The same for a scaled view: w = (wr, wi) = delta 2^S and sigma = 2^-S in
// the registers with a = sigma wr and b = sigma wi (exact), dc 2^S from the
// block:
//   u = 2X + a, v = 2Y + b,  wr' = (u wr - v wi) + ps,  wi' = (u wi + v wr) + qs,
//   a' = sigma wr', b' = sigma wi'.
Exit run_scaled(PassBlock& blk, const ReferencePoint* ref, const float* quiet, int32_t passes, int32_t& done) {
  int32_t remaining = passes;
  int32_t exit = ran_all;
  asm volatile(
      "fldt %c[down](%[blk])\n\t"
      "fldt %c[wi](%[blk])\n\t"
      "fldt %c[wr](%[blk])\n\t"     // wr wi s
      "fld %%st(2)\n\t"
      "fmul %%st(2), %%st\n\t"      // b wr wi s
      "fld %%st(3)\n\t"
      "fmul %%st(2), %%st\n\t"      // a b wr wi s
      ".p2align 4\n"
      "1:\n\t"
      "fldt 0(%[r])\n\t"            // X a b wr wi s
      "fadd %%st(0), %%st\n\t"
      "faddp %%st, %%st(1)\n\t"     // u b wr wi s
      "fldt %c[y](%[r])\n\t"        // Y u b wr wi s
      "fadd %%st(0), %%st\n\t"
      "faddp %%st, %%st(2)\n\t"     // u v wr wi s
      "fld %%st(0)\n\t"
      "fmul %%st(3), %%st\n\t"      // u*wr u v wr wi s
      "fld %%st(2)\n\t"
      "fmul %%st(5), %%st\n\t"      // v*wi u*wr u v wr wi s
      "fsubrp %%st, %%st(1)\n\t"    // u*wr-v*wi u v wr wi s
      "fldt %c[ps](%[blk])\n\t"
      "faddp %%st, %%st(1)\n\t"     // wr' u v wr wi s
      "fxch %%st(4)\n\t"            // wi u v wr wr' s
      "fmulp %%st, %%st(1)\n\t"     // u*wi v wr wr' s
      "fxch %%st(2)\n\t"            // wr v u*wi wr' s
      "fmulp %%st, %%st(1)\n\t"     // v*wr u*wi wr' s
      "faddp %%st, %%st(1)\n\t"     // u*wi+v*wr wr' s
      "fldt %c[qs](%[blk])\n\t"
      "faddp %%st, %%st(1)\n\t"     // wi' wr' s
      "fxch %%st(1)\n\t"            // wr' wi' s
      "fld %%st(2)\n\t"
      "fmul %%st(1), %%st\n\t"      // a' wr' wi' s
      "fld %%st(3)\n\t"
      "fmul %%st(3), %%st\n\t"      // b' a' wr' wi' s
      "fxch %%st(1)\n\t"            // a' b' wr' wi' s
      ZENO_PASS_END
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstpt %c[wr](%[blk])\n\t"
      "fstpt %c[wi](%[blk])\n\t"
      "fstp %%st(0)\n\t"
      ZENO_OPERANDS);
  done = exit == ran_all ? passes : passes - remaining + 1;
  return static_cast<Exit>(exit);
}

#undef ZENO_PASS_END
#undef ZENO_OPERANDS

// The 80 bits of an extended value; the rest of its slot is padding.
bool same_bits(long double u, long double v) { return std::memcmp(&u, &v, 10) == 0; }

// Where a pixel stands, as far as its future is concerned: the reference
// index (the last point of a periodic reference is the same place as the
// point one period earlier) and delta.
struct Place {
  int64_t m = -1;
  long double wr = 0.0L;
  long double wi = 0.0L;
};

Place place_of(const ReferenceOrbit& orbit, const DeepOrbitState& s) {
  int64_t m = s.m;
  if (orbit.period != 0 && m == orbit.last()) m -= orbit.period;
  return Place{m, s.wr, s.wi};
}

bool same_place(const Place& u, const Place& v) {
  return u.m == v.m && same_bits(u.wr, v.wr) && same_bits(u.wi, v.wi);
}

// One pixel, run by register loops between the events that the plain loop
// handles pass by pass. Returns false when *cancel was seen set.
bool iterate_one(const ReferenceOrbit& orbit, const DeepScale& k, DeepPoint& point, int32_t iteration_limit,
                 int32_t output_mode, const std::atomic<bool>* cancel) {
  const int64_t last = orbit.last();
  const auto run = orbit.scale == 0 ? run_unscaled : run_scaled;
  DeepOrbitState s = start_state(k, point.dc_re, point.dc_im);
  PassBlock blk;
  blk.ps = point.dc_re * k.up;
  blk.qs = point.dc_im * k.up;
  blk.down = k.down;
  long double modulus2 = 0.0L;
  bool escaped = false;
  bool repeats = false;
  int32_t count = 0;
  int32_t since_look = 0;
  // Exact repeats of the pixel's place (Brent): the place after run 1, 2,
  // 4, 8, ... is compared with the place after every later run. The place
  // decides every later pass, so a repeat means the pixel never escapes.
  Place saved;
  int64_t runs = 0;
  int64_t next_save = 1;

  while (count < iteration_limit) {
    continue_reference(orbit, k, s);
    const int32_t passes = static_cast<int32_t>(
        std::min<int64_t>({int64_t{iteration_limit} - count, last - s.m, int64_t{longest_run}}));
    blk.wr = s.wr;
    blk.wi = s.wi;
    int32_t done = 0;
    const auto m = static_cast<size_t>(s.m);
    const Exit exit = run(blk, &orbit.point[m], &orbit.quiet[m], passes, done);
    count += done;
    s.m += done;
    if (exit == ran_all) {
      // As the last pass left it.
      s.wr = blk.wr;
      s.wi = blk.wi;
      s.x = orbit.point[static_cast<size_t>(s.m)].x + s.wr * k.down;
      s.y = orbit.point[static_cast<size_t>(s.m)].y + s.wi * k.down;
    } else if (finish_pass(orbit, k, s, blk.wr, blk.wi, modulus2)) {
      escaped = true;
      break;
    }

    const Place now = place_of(orbit, s);
    if (same_place(now, saved)) {
      repeats = true;
      break;
    }
    if (++runs == next_save) {
      saved = now;
      next_save *= 2;
    }
    since_look += done;
    if (since_look >= passes_between_looks) {
      since_look = 0;
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    }
  }
  point.passes_made = count;
  if (repeats) count = iteration_limit;
  point.count = count;
  report_point(escaped, count, modulus2, s.x, s.y, output_mode, point.escape_value, point.final_angle);
  return true;
}

}  // namespace

bool iterate_deep_points(const ReferenceOrbit& orbit, DeepPoint* points, int n, int32_t iteration_limit,
                         int32_t output_mode, const std::atomic<bool>* cancel) {
  keep_extended_precision();
  const DeepScale k = scale_of(orbit);
  for (int i = 0; i < n; ++i) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    if (!iterate_one(orbit, k, points[i], iteration_limit, output_mode, cancel)) return false;
  }
  return true;
}

}  // namespace zeno
