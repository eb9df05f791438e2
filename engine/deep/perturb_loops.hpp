#pragma once
// The deep fast path's register loops (x87 assembly): runs of passes of one
// pixel with both tests bounded pass by pass, and blocks of passes of two
// pixels at once with no tests, under the block bounds (docs/deep.md, "The
// fast path"). Each pass performs the operations of deep_pass() in their
// order (perturb_pass.hpp); perturb_fast.cpp decides which loop runs when.

#include <cstdint>

#include "engine/deep/reference.hpp"

namespace zeno {

// What the single-pixel register loops read and write.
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
  float half = 0.5f;  // X = (2X) / 2, exactly
};

// Why a single-pixel register loop stopped.
enum Exit : int32_t { ran_all = 0, may_escape = 1, may_rebase = 2 };

// Runs at most `passes` passes (at least one) of a pixel, starting against
// the reference point `ref` (point[m]) whose quiet bound is at `quiet`.
// Stops after a pass that might escape or rebase, with that pass's delta'
// (times 2^S) in the block; the caller finishes it with finish_pass().
// `done` counts the passes made, that one included. run_unscaled() is for
// views with S = 0, run_scaled() for the others.
Exit run_unscaled(PassBlock& blk, const ReferencePoint* ref, const float* quiet, int32_t passes, int32_t& done);
Exit run_scaled(PassBlock& blk, const ReferencePoint* ref, const float* quiet, int32_t passes, int32_t& done);

// What the two-pixel register loop reads and writes.
struct alignas(16) PairBlock {
  long double w[4];  // a1 b1 a2 b2: the two deltas, in and out
  long double p[2];  // dc_re of each pixel
  long double q[2];  // dc_im of each pixel
};

// Why a pair run stopped: its blocks are done, or a pixel's |delta| is not
// within the block bound of its point (the blocks before it are done).
enum PairExit : int32_t { blocks_done = 0, first_not_quiet = 1, second_not_quiet = 2 };

// Runs at most max_blocks blocks of deep_block_passes passes of the two
// pixels of an unscaled view whose deltas are in b.w, starting against the
// points r1 and r2 with their block bounds at k1 and k2; a block starts only
// when both pixels' fl(|re| + |im|) are within their bounds. `blocks` tells
// how many blocks were run. The caller makes sure that no block passes the
// reference's last point.
PairExit run_pair(PairBlock& b, const ReferencePoint* r1, const float* k1, const ReferencePoint* r2, const float* k2,
                  int32_t max_blocks, int32_t& blocks);

}  // namespace zeno
