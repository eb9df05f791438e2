#include "engine/kernel_lanes.hpp"

#include <cstddef>

namespace zeno::lane_loop {

// Operand names the assembly below uses for the fields of LaneBlock; lane k
// has its x at z + 32k, its y at z + 32k + 16, c_re at c + 16k, c_im at
// c + 16k + 8, its near at near + 4k and its counters at countdown + 4k and
// interval + 4k.
#define ZENO_FIELD(NAME, LANE_STRIDE, K, PLUS) "%c[" NAME "]+" #LANE_STRIDE "*" K "+" PLUS "(%[b])"

// One pass of lane K, whose x sits at st(X) and y at st(Y), Y = X + 1,
// Y1 = Y + 1; every other register ends where it began. The operations are
// those of iteration_step() (kernel.hpp), in the same order:
//   x' = (x*x - y*y) + c_re,   y' = 2*(x*y) + c_im,
// the doubling as an exact addition, c added from its binary64 value. TO_X
// brings the lane's x to st(0) (and takes it back after the pass). One copy
// (of x) is pushed, so the pass uses seven registers; everything else is
// renaming with fxch, which costs next to nothing.
//
// fsubrp: in AT&T syntax the assembler swaps fsub/fsubr (and fsubp/fsubrp)
// when the destination is st(i), i > 0, against Intel's mnemonics, a
// convention the GNU assembler keeps for compatibility. `fsubrp %st,
// %st(1)` assembles to Intel's FSUBP ST(1), ST(0), which computes
// st(1) - st(0) and pops: with yy in st(0) and xx in st(1) that is xx - yy.
#define ZENO_LANE_PASS(TO_X, Y, Y1, K)                    \
  TO_X                                                     \
  "fld %%st(0)\n\t"                                        \
  "fmul %%st(0), %%st\n\t"      /* xx, x */                \
  "fxch %%st(1)\n\t"                                       \
  "fmul %%st(" Y1 "), %%st\n\t" /* x*y, xx */              \
  "fxch %%st(" Y1 ")\n\t"                                  \
  "fmul %%st(0), %%st\n\t"      /* yy, xx */               \
  "fsubrp %%st, %%st(1)\n\t"    /* xx - yy (see above) */  \
  "faddl " ZENO_FIELD("c", 16, K, "0") "\n\t" /* x' */     \
  "fxch %%st(" Y ")\n\t"                                   \
  "fadd %%st(0), %%st\n\t"      /* 2*(x*y) */              \
  "faddl " ZENO_FIELD("c", 16, K, "8") "\n\t" /* y' */     \
  "fxch %%st(" Y ")\n\t"        /* x', y' */               \
  TO_X

// Leaves for label 8 when lane K, with x at st(X), lies beyond the
// threshold: x*x + y*y > 10^6, or unordered. Y1 = X + 2 (y's place once x's
// copy is pushed). With the two squares pushed this test fills all eight
// registers.
#define ZENO_ESCAPE_TEST(X, Y1)                                      \
  "fld %%st(" X ")\n\t"                                               \
  "fmul %%st(0), %%st\n\t"                                            \
  "fld %%st(" Y1 ")\n\t"                                              \
  "fmul %%st(0), %%st\n\t"                                            \
  "faddp %%st, %%st(1)\n\t" /* xx + yy */                             \
  "flds %c[threshold](%[b])\n\t"                                      \
  "fcomip %%st(1), %%st\n\t" /* carry: threshold below, or NaN */     \
  "fstp %%st(0)\n\t"                                                  \
  "jb 8f\n\t"

// Leaves for label 7 when lane K, with x at st(X1 - 1), has come back
// near its saved iterate: |saved x - x| <= near. The caller looks at y, at
// the bits and at the rest. Exact repeats are among these (near >= 0).
#define ZENO_NEAR_TEST(X1, K)                              \
  "fldl " ZENO_FIELD("saved_x", 8, K, "0") "\n\t"          \
  "fsub %%st(" X1 "), %%st\n\t" /* saved x - x */         \
  "fabs\n\t"                                              \
  "flds " ZENO_FIELD("near", 4, K, "0") "\n\t"            \
  "fcomip %%st(1), %%st\n\t" /* carry: near below */      \
  "fstp %%st(0)\n\t"                                      \
  "jae 7f\n\t"

// Counts down lane K's pairs of blocks to its next save; at zero, saves the lane
// with x at st(X) and y at st(Y) and doubles its interval (Brent).
#define ZENO_SAVE(X, Y, K)                                 \
  "decl " ZENO_FIELD("countdown", 4, K, "0") "\n\t"        \
  "jnz 4f\n\t"                                             \
  "fld %%st(" X ")\n\t"                                    \
  "fstl " ZENO_FIELD("saved_x", 8, K, "0") "\n\t"          \
  "fstpt " ZENO_FIELD("saved", 32, K, "0") "\n\t"          \
  "fld %%st(" Y ")\n\t"                                    \
  "fstpt " ZENO_FIELD("saved", 32, K, "16") "\n\t"         \
  "mov " ZENO_FIELD("interval", 4, K, "0") ", %[t]\n\t"    \
  "add %[t], %[t]\n\t"                                     \
  "mov %[t], " ZENO_FIELD("interval", 4, K, "0") "\n\t"    \
  "mov %[t], " ZENO_FIELD("countdown", 4, K, "0") "\n"     \
  "4:\n\t"

// Puts the iterate held at st(I) aside in the slot at FIELD + PLUS.
#define ZENO_KEEP(I, FIELD, PLUS) \
  "fld %%st(" I ")\n\t"           \
  "fstpt %c[" FIELD "]+" PLUS "(%[b])\n\t"

// The six lane values live in st(0)..st(5) as x0 y0 x1 y1 x2 y2; a pass
// pushes one copy (seven registers), the escape test two squares (all
// eight). Before every eighth block the iterates are put aside in `start`;
// after every block the lanes that came back near their saved iterate
// leave, and after every second block the lanes whose countdown ends are
// saved for cycle detection.
Stop run_lanes(LaneBlock& b, int32_t max_blocks, int32_t& blocks) {
  int32_t stop = ran_all_blocks;
  int32_t passes = 0;
  int32_t done = 0;
  int32_t t = 0;
  asm volatile(
      "fldt %c[z]+80(%[b])\n\t"
      "fldt %c[z]+64(%[b])\n\t"
      "fldt %c[z]+48(%[b])\n\t"
      "fldt %c[z]+32(%[b])\n\t"
      "fldt %c[z]+16(%[b])\n\t"
      "fldt %c[z]+0(%[b])\n\t"
      "movl $1, %c[keep_countdown](%[b])\n"
      "1:\n\t"
      "decl %c[keep_countdown](%[b])\n\t"
      "jnz 3f\n\t"
      "movl %[keep_every], %c[keep_countdown](%[b])\n\t"
      "mov %[done], %c[kept_after](%[b])\n\t"
      ZENO_KEEP("0", "start", "0")
      ZENO_KEEP("1", "start", "16")
      ZENO_KEEP("2", "start", "32")
      ZENO_KEEP("3", "start", "48")
      ZENO_KEEP("4", "start", "64")
      ZENO_KEEP("5", "start", "80")
      "3:\n\t"
      "mov %[block_passes], %[passes]\n\t"
      ".p2align 4\n"
      "2:\n\t"
      ZENO_LANE_PASS("", "1", "2", "0")
      ZENO_LANE_PASS("fxch %%st(2)\n\t", "3", "4", "1")
      ZENO_LANE_PASS("fxch %%st(4)\n\t", "5", "6", "2")
      "dec %[passes]\n\t"
      "jnz 2b\n\t"
      "inc %[done]\n\t"
      ZENO_ESCAPE_TEST("0", "2")
      ZENO_ESCAPE_TEST("2", "4")
      ZENO_ESCAPE_TEST("4", "6")
      ZENO_NEAR_TEST("1", "0")
      ZENO_NEAR_TEST("3", "1")
      ZENO_NEAR_TEST("5", "2")
      "test $1, %[done]\n\t" /* saves after every second block */
      "jnz 5f\n\t"
      ZENO_SAVE("0", "1", "0")
      ZENO_SAVE("2", "3", "1")
      ZENO_SAVE("4", "5", "2")
      "5:\n\t"
      "cmp %[max], %[done]\n\t"
      "jb 1b\n\t"
      "jmp 9f\n"
      "8:\n\t"
      "mov %[escaped], %[stop]\n\t"
      "jmp 9f\n"
      "7:\n\t"
      "mov %[near_seen], %[stop]\n"
      "9:\n\t"
      "fstpt %c[z]+0(%[b])\n\t"
      "fstpt %c[z]+16(%[b])\n\t"
      "fstpt %c[z]+32(%[b])\n\t"
      "fstpt %c[z]+48(%[b])\n\t"
      "fstpt %c[z]+64(%[b])\n\t"
      "fstpt %c[z]+80(%[b])\n\t"
      : [stop] "+r"(stop), [passes] "+r"(passes), [done] "+r"(done), [t] "+r"(t)
      : [b] "r"(&b), [max] "r"(max_blocks), [block_passes] "i"(kernel_block_passes),
        [escaped] "i"(escaped_in_block), [near_seen] "i"(came_near), [z] "i"(offsetof(LaneBlock, z)),
        [start] "i"(offsetof(LaneBlock, start)), [saved] "i"(offsetof(LaneBlock, saved)), [saved_x] "i"(offsetof(LaneBlock, saved_x)),
        [c] "i"(offsetof(LaneBlock, c)), [threshold] "i"(offsetof(LaneBlock, threshold)),
        [near] "i"(offsetof(LaneBlock, near)), [countdown] "i"(offsetof(LaneBlock, countdown)),
        [interval] "i"(offsetof(LaneBlock, interval)), [keep_every] "i"(blocks_between_keeps),
        [keep_countdown] "i"(offsetof(LaneBlock, keep_countdown)), [kept_after] "i"(offsetof(LaneBlock, kept_after))
      : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  blocks = done;
  return static_cast<Stop>(stop);
}

#undef ZENO_FIELD
#undef ZENO_LANE_PASS
#undef ZENO_ESCAPE_TEST
#undef ZENO_NEAR_TEST
#undef ZENO_SAVE
#undef ZENO_KEEP

void make_idle(LaneBlock& b, int k) {
  b.z[2 * k] = b.z[2 * k + 1] = 0.0L;
  b.c[2 * k] = b.c[2 * k + 1] = 0.0;
  b.saved[2 * k] = b.saved[2 * k + 1] = nothing_saved;
  b.saved_x[k] = static_cast<double>(nothing_saved);
  b.near[k] = 0.0f;
  b.countdown[k] = b.interval[k] = 1 << 30;
}

void start_lane(LaneBlock& b, int k, double c_re, double c_im, long double x, long double y) {
  b.c[2 * k] = c_re;
  b.c[2 * k + 1] = c_im;
  b.z[2 * k] = x;
  b.z[2 * k + 1] = y;
  b.saved[2 * k] = b.saved[2 * k + 1] = nothing_saved;
  b.saved_x[k] = static_cast<double>(nothing_saved);
  b.near[k] = first_near;
  b.countdown[k] = first_save;
  b.interval[k] = first_interval;
}

}  // namespace zeno::lane_loop
