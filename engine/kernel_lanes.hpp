#pragma once
// The fast kernel's register loop: three orbits at once on the x87 register
// stack, in blocks of kernel_block_passes passes, with the escape test and
// the look for returns (Brent's cycle detection) after each block. The
// points, the certificate and every decision about them are
// kernel_fast.cpp's; why the blocks keep every bit is in docs/engine.md.

#include <cstdint>

#include "engine/kernel.hpp"
#include "engine/kernel_fast.hpp"

namespace zeno::lane_loop {

inline constexpr int lanes = 3;

// Blocks between two keeps of the lanes' iterates in `start` (80-bit stores
// are slow); an escape is finished pass by pass from the last keep.
inline constexpr int32_t blocks_between_keeps = 8;

// How close x must come back to the saved x before the register loop
// leaves for a look at the return (kernel_fast.cpp narrows it per lane).
inline constexpr float first_near = 0x1p-20f;

// Pairs of blocks before a lane's first save, and half the interval after it.
inline constexpr int32_t first_save = 2;
inline constexpr int32_t first_interval = 8;

// A saved iterate no orbit meets: the lanes' iterates stay below 1001 in
// modulus until they escape, and far from it the near test never fires. It
// is finite, so the test does no arithmetic on infinities or NaNs.
inline constexpr long double nothing_saved = 0x1p64L;

// What the register loop reads and writes; the assembly takes the offsets
// of the fields from offsetof operands.
struct alignas(16) LaneBlock {
  long double z[2 * lanes];      // the lanes' iterates x0 y0 x1 y1 x2 y2, in and out
  long double start[2 * lanes];  // the iterates at the start of the last block kept
  long double saved[2 * lanes];  // the iterates saved for cycle detection
  double c[2 * lanes];           // c_re0 c_im0 c_re1 ...
  double saved_x[lanes];         // the saved x rounded to double, for the near test
  float threshold = escape_threshold;
  float near[lanes];             // how close x must come back to the saved x
  int32_t countdown[lanes];      // pairs of blocks until the next iterate is saved
  int32_t interval[lanes];       // pairs of blocks between the last two saves; doubles
  int32_t keep_countdown = 0;    // blocks until the iterates are next put aside in start
  int32_t kept_after = 0;        // blocks of this run made before start was filled
};
// The assembly steps from lane to lane by these strides: 32 bytes per lane
// of iterates (x, y in 16-byte slots), 16 per lane of c, 8 per lane of
// saved_x, 4 per lane of the counters and of near.
static_assert(sizeof(long double) == 16, "x87 extended values are stored in 16-byte slots");
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4 && sizeof(float) == 4);

// Why the register loop stopped.
enum Stop : int32_t { ran_all_blocks = 0, escaped_in_block = 1, came_near = 2 };

// Runs blocks of kernel_block_passes passes of all three lanes entirely in
// the register stack, until `max_blocks` blocks are done, a lane ends a
// block beyond the threshold, or a lane comes back near its saved iterate.
// Returns why it stopped; `blocks` tells how many blocks were run, the last
// one included.
Stop run_lanes(LaneBlock& b, int32_t max_blocks, int32_t& blocks);

// What an idle lane holds: 0 with c = 0 stays 0, never escapes and never
// saves.
void make_idle(LaneBlock& b, int k);

// A lane taking up the orbit of c at the iterate (x, y). Its first save
// waits two pairs of blocks (the orbit settles a little first), and the
// interval that follows it is 16 pairs (each save doubles the interval), so
// that returns after up to 288 passes are met from the first save on.
void start_lane(LaneBlock& b, int k, double c_re, double c_im, long double x, long double y);

}  // namespace zeno::lane_loop
