#include "engine/deep/perturb_loops.hpp"

#include <cstddef>
#include <cstring>

namespace zeno {

static_assert(sizeof(long double) == 16, "x87 extended values are stored in 16-byte slots");

// ---------------------------------------------------------------------------
// One pixel, pass by pass with both tests bounded: the single-pixel runs.

// The end of a pass in both single-pixel loops, with a' b' on top of the
// stack and the rest of the loop's values under them; %[r] and %[k] point at
// the old point[m] and its quiet bound, and step on to the new ones first.
//
// Quiet: d = |a'| + |b'| at most the point's quiet bound, so that the pass
// can neither escape nor rebase (reference.cpp). Otherwise l = |x| + |y|
// with z = (X' + a', Y' + b') (X' = (2X') / 2 exactly): below 999 it cannot
// escape; not below d it does not rebase; either doubt stops the loop, and
// the caller finishes the pass exactly. The comparisons take the carry of
// fcomip, which an unordered pair sets too, so a NaN only ever leads to the
// exact test.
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
  "fmuls %c[half](%[blk])\n\t"                                         \
  "fadd %%st(2), %%st\n\t" /* x = X' + a' */                          \
  "fabs\n\t"                                                           \
  "fldt %c[y](%[r])\n\t"                                               \
  "fmuls %c[half](%[blk])\n\t"                                         \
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
    [half] "i"(offsetof(PassBlock, half)), [y] "i"(offsetof(ReferencePoint, twice_y)),                  \
    [step] "i"(sizeof(ReferencePoint)), [kstep] "i"(sizeof(float))                                      \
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
// AT&T operand order: "fsubrp %st, %st(i)" computes st(i) - st(0) (the
// assembler's historic swap of fsub/fsubr in the forms whose destination is
// st(i), i > 0), so the stack [v*b, u*a] gives u*a - v*b.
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
      "fldt 0(%[r])\n\t"            // 2X a b p q
      "fadd %%st(1), %%st\n\t"      // u a b p q
      "fldt %c[y](%[r])\n\t"        // 2Y u a b p q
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
      "fldt 0(%[r])\n\t"            // 2X a b wr wi s
      "faddp %%st, %%st(1)\n\t"     // u b wr wi s
      "fldt %c[y](%[r])\n\t"        // 2Y u b wr wi s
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

// ---------------------------------------------------------------------------
// Two pixels at once, blocks of passes with no tests: the pair runs
// (unscaled views only).

// One pass of the pixel (a, b) whose point is at D(R) (2X) and D+16(R)
// (2Y), p at P, and Q pushing its q, in the operations of deep_pass() with
// S = 0 and in their order:
//   u = 2X + a,  v = 2Y + b,  a' = (u*a - v*b) + p,  b' = (u*b + v*a) + q.
// Each product is made where one of its factors dies, so no value is ever
// exchanged (fxch costs a cycle here, and the pass has no other slack): the
// pass swaps the order of its own pair, a b -> b' a' and b a -> a' b', so
// the loop runs two passes of each pixel per turn. TOP: the pixel's pair in
// st(0), st(1), the other pixel's in st(2), st(3); BOT: the other way round.
// (Stack pictures on the right, the other pixel's pair as A B, q last when
// it is kept in a register; "fsubrp %st, %st(i)" computes st(i) - st(0).)
#define ZENO_TOP_AB(D, R, P, Q)                                           \
  "fld %%st(0)\n\t"                          /* a a b A B */              \
  "fldt " D "(" R ")\n\t"                                                 \
  "fadd %%st(1), %%st\n\t"                   /* u a a b A B */            \
  "fmul %%st, %%st(1)\n\t"                   /* u ua a b A B */           \
  "fmul %%st(3), %%st\n\t"                   /* ub ua a b A B */          \
  "fldt " D "+16(" R ")\n\t"                                              \
  "fadd %%st(4), %%st\n\t"                   /* v ub ua a b A B */        \
  "fmul %%st, %%st(3)\n\t"                   /* v ub ua va b A B */       \
  "fmul %%st(4), %%st\n\t"                   /* vb ub ua va b A B */      \
  "fsubrp %%st, %%st(2)\n\t"                 /* ub ua-vb va b A B */      \
  "faddp %%st, %%st(2)\n\t"                  /* ua-vb ub+va b A B */      \
  "fldt " P "\n\t"                                                        \
  "faddp %%st, %%st(1)\n\t"                  /* a' ub+va b A B */         \
  Q                                                                       \
  "faddp %%st, %%st(2)\n\t"                  /* a' b' b A B */            \
  "fstp %%st(2)\n\t"                         /* b' a' A B */

#define ZENO_TOP_BA(D, R, P, Q)                                           \
  "fld %%st(1)\n\t"                          /* a b a A B */              \
  "fldt " D "(" R ")\n\t"                                                 \
  "fadd %%st(1), %%st\n\t"                   /* u a b a A B */            \
  "fmul %%st, %%st(1)\n\t"                   /* u ua b a A B */           \
  "fmul %%st(2), %%st\n\t"                   /* ub ua b a A B */          \
  "fldt " D "+16(" R ")\n\t"                                              \
  "fadd %%st(3), %%st\n\t"                   /* v ub ua b a A B */        \
  "fmul %%st, %%st(4)\n\t"                   /* v ub ua b va A B */       \
  "fmul %%st(3), %%st\n\t"                   /* vb ub ua b va A B */      \
  "fsubrp %%st, %%st(2)\n\t"                 /* ub ua-vb b va A B */      \
  "faddp %%st, %%st(3)\n\t"                  /* ua-vb b ub+va A B */      \
  "fldt " P "\n\t"                                                        \
  "faddp %%st, %%st(1)\n\t"                  /* a' b ub+va A B */         \
  Q                                                                       \
  "faddp %%st, %%st(3)\n\t"                  /* a' b b' A B */            \
  "fstp %%st(1)\n\t"                         /* a' b' A B */

#define ZENO_BOT_AB(D, R, P, Q)                                           \
  "fld %%st(2)\n\t"                          /* a A B a b */              \
  "fldt " D "(" R ")\n\t"                                                 \
  "fadd %%st(1), %%st\n\t"                   /* u a A B a b */            \
  "fmul %%st, %%st(1)\n\t"                   /* u ua A B a b */           \
  "fmul %%st(5), %%st\n\t"                   /* ub ua A B a b */          \
  "fldt " D "+16(" R ")\n\t"                                              \
  "fadd %%st(6), %%st\n\t"                   /* v ub ua A B a b */        \
  "fmul %%st, %%st(5)\n\t"                   /* v ub ua A B va b */       \
  "fmul %%st(6), %%st\n\t"                   /* vb ub ua A B va b */      \
  "fsubrp %%st, %%st(2)\n\t"                 /* ub ua-vb A B va b */      \
  "faddp %%st, %%st(4)\n\t"                  /* ua-vb A B ub+va b */      \
  "fldt " P "\n\t"                                                        \
  "faddp %%st, %%st(1)\n\t"                  /* a' A B ub+va b */         \
  Q                                                                       \
  "faddp %%st, %%st(4)\n\t"                  /* a' A B b' b */            \
  "fstp %%st(4)\n\t"                         /* A B b' a' */

#define ZENO_BOT_BA(D, R, P, Q)                                           \
  "fld %%st(3)\n\t"                          /* a A B b a */              \
  "fldt " D "(" R ")\n\t"                                                 \
  "fadd %%st(1), %%st\n\t"                   /* u a A B b a */            \
  "fmul %%st, %%st(1)\n\t"                   /* u ua A B b a */           \
  "fmul %%st(4), %%st\n\t"                   /* ub ua A B b a */          \
  "fldt " D "+16(" R ")\n\t"                                              \
  "fadd %%st(5), %%st\n\t"                   /* v ub ua A B b a */        \
  "fmul %%st, %%st(6)\n\t"                   /* v ub ua A B b va */       \
  "fmul %%st(5), %%st\n\t"                   /* vb ub ua A B b va */      \
  "fsubrp %%st, %%st(2)\n\t"                 /* ub ua-vb A B b va */      \
  "faddp %%st, %%st(5)\n\t"                  /* ua-vb A B b ub+va */      \
  "fldt " P "\n\t"                                                        \
  "faddp %%st, %%st(1)\n\t"                  /* a' A B b ub+va */         \
  Q                                                                       \
  "faddp %%st, %%st(5)\n\t"                  /* a' A B b b' */            \
  "fstp %%st(3)\n\t"                         /* A B a' b' */

// Before each block: leaves for label L when the pixel whose pair is at
// st(I), st(J) has fl(|a| + |b|) above the block bound at K (or unordered).
#define ZENO_BLOCK_CHECK(I, J, K, L)                                      \
  "fld %%st(" I ")\n\t"                                                   \
  "fabs\n\t"                                                              \
  "fld %%st(" J ")\n\t"                                                   \
  "fabs\n\t"                                                              \
  "faddp %%st, %%st(1)\n\t"                                               \
  "flds (" K ")\n\t"                                                      \
  "fcomip %%st(1), %%st\n\t"                                              \
  "fstp %%st(0)\n\t"                                                      \
  "jb " L "\n\t"

// The two-pixel loop: blocks of deep_block_passes passes of both pixels,
// each block started only when both pixels' |delta| lie within the block
// bounds of their points (so no pass of the block escapes or rebases), at
// most max_blocks blocks. QLOAD/QDROP keep a shared q in st(4), or nothing;
// Q1 and Q2 push the pixels' q.
#define ZENO_PAIR_LOOP(QLOAD, Q1, Q2, QDROP)                                                            \
  asm volatile(QLOAD                                                                                    \
      "fldt %c[w]+48(%[b])\n\t"                                                                         \
      "fldt %c[w]+32(%[b])\n\t"                                                                         \
      "fldt %c[w]+16(%[b])\n\t"                                                                         \
      "fldt %c[w]+0(%[b])\n"     /* a1 b1 a2 b2 (q) */                                                  \
      "1:\n\t"                                                                                          \
      "cmp %[max], %[done]\n\t"                                                                         \
      "jae 9f\n\t"                                                                                      \
      ZENO_BLOCK_CHECK("0", "2", "%[k1]", "7f")                                                         \
      ZENO_BLOCK_CHECK("2", "4", "%[k2]", "8f")                                                         \
      "mov %[half_block], %[passes]\n\t"                                                                \
      ".p2align 4\n"                                                                                    \
      "2:\n\t"                                                                                          \
      ZENO_TOP_AB("0", "%[r1]", "%c[p]+0(%[b])", Q1)                                                    \
      ZENO_BOT_AB("0", "%[r2]", "%c[p]+16(%[b])", Q2)                                                   \
      ZENO_TOP_BA("32", "%[r1]", "%c[p]+0(%[b])", Q1)                                                   \
      ZENO_BOT_BA("32", "%[r2]", "%c[p]+16(%[b])", Q2)                                                  \
      "add $64, %[r1]\n\t"                                                                              \
      "add $64, %[r2]\n\t"                                                                              \
      "dec %[passes]\n\t"                                                                               \
      "jnz 2b\n\t"                                                                                      \
      "add %[kstep], %[k1]\n\t"                                                                         \
      "add %[kstep], %[k2]\n\t"                                                                         \
      "inc %[done]\n\t"                                                                                 \
      "jmp 1b\n"                                                                                        \
      "7:\n\t"                                                                                          \
      "mov $1, %[exit]\n\t"                                                                             \
      "jmp 9f\n"                                                                                        \
      "8:\n\t"                                                                                          \
      "mov $2, %[exit]\n"                                                                               \
      "9:\n\t"                                                                                          \
      "fstpt %c[w]+0(%[b])\n\t"                                                                         \
      "fstpt %c[w]+16(%[b])\n\t"                                                                        \
      "fstpt %c[w]+32(%[b])\n\t"                                                                        \
      "fstpt %c[w]+48(%[b])\n\t"                                                                        \
      QDROP                                                                                             \
      : [r1] "+r"(r1), [r2] "+r"(r2), [k1] "+r"(k1), [k2] "+r"(k2), [done] "+r"(done),                \
        [passes] "+r"(passes), [exit] "+r"(exit)                                                        \
      : [b] "r"(&b), [max] "r"(max_blocks), [w] "i"(offsetof(PairBlock, w)),                           \
        [p] "i"(offsetof(PairBlock, p)), [q] "i"(offsetof(PairBlock, q)),                              \
        [half_block] "i"(deep_block_passes / 2), [kstep] "i"(deep_block_passes * sizeof(float))        \
      : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

PairExit run_pair(PairBlock& b, const ReferencePoint* r1, const float* k1, const ReferencePoint* r2, const float* k2,
                  int32_t max_blocks, int32_t& blocks) {
  int32_t done = 0;
  int32_t passes = 0;
  int32_t exit = blocks_done;
  if (std::memcmp(&b.q[0], &b.q[1], 10) == 0) {
    ZENO_PAIR_LOOP("fldt %c[q](%[b])\n\t", "fld %%st(5)\n\t", "fld %%st(5)\n\t", "fstp %%st(0)\n\t");
  } else {
    ZENO_PAIR_LOOP("", "fldt %c[q]+0(%[b])\n\t", "fldt %c[q]+16(%[b])\n\t", "");
  }
  blocks = done;
  return static_cast<PairExit>(exit);
}

#undef ZENO_TOP_AB
#undef ZENO_TOP_BA
#undef ZENO_BOT_AB
#undef ZENO_BOT_BA
#undef ZENO_BLOCK_CHECK
#undef ZENO_PAIR_LOOP

}  // namespace zeno
