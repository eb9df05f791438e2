#include "engine/kernel_fast.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/fpu.hpp"
#include "engine/kernel.hpp"
#include "engine/kernel_certificate.hpp"

namespace zeno {

namespace {

constexpr int lanes = 3;

// The deferred escape test is exact (docs/engine.md): once |z|^2 > 10^6 the
// next iterate has |z^2 + c| >= |z|^2 - |c| > |z| as long as |c| is far below
// 10^6, so an escaped orbit stays escaped and the iterate at the end of a
// block is beyond the threshold exactly when some pass inside the block
// escaped. The bound on c also keeps every value of a block finite. Points
// with a larger c take the plain loop.
constexpr double largest_fast_c = 1024.0;

// Passes every point makes in the plain loop before it takes a lane.
constexpr int32_t plain_first_passes = 18;

// Blocks between two looks at the cancellation flag (about 4096 passes).
constexpr int32_t blocks_between_looks = 4096 / kernel_block_passes;

// Blocks between two keeps of the lanes' iterates in `start` (80-bit stores
// are slow); an escape is finished pass by pass from the last keep.
constexpr int32_t blocks_between_keeps = 8;

// How close, in each part, an orbit must come back to its saved iterate
// before a certificate is tried; after a try that proves nothing the lane
// waits for a return this many times closer.
constexpr float first_near = 0x1p-20f;
constexpr long double near_shrink = 4.0L;
constexpr long double smallest_near = 0x1p-42L;

// Pairs of blocks before a lane's first save, and half the interval after it.
constexpr int32_t first_save = 2;
constexpr int32_t first_interval = 8;

// A proof is tried once the orbit is within this share of the largest
// radius the model of its cycle allows; a cycle is given up after this many
// failed proofs.
constexpr double proof_share = 1.0;
// Within this many times that share, the first look after an estimate
// spends a proof on measuring the reach.
constexpr double measure_share = 4.0;
constexpr int32_t most_misses = 12;
// After a failed proof the next waits for the orbit to come this much
// closer, for at most retry_wait periods.
constexpr double retry_shrink = 1.5;
constexpr double retry_wait = 3.0;
// Periods between two looks at an orbit winding in on its cycle; how much
// farther from the cycle than the gain says it may then be before a proof's
// passes are spent on moving the centre, and before the cycle is given up.
constexpr double longest_wait = 32.0;
constexpr double first_wait = 4.0;
constexpr double lag_share = 1.25;
constexpr double wander = 4.0;

// A saved iterate no orbit meets: the lanes' iterates stay below 1001 in
// modulus until they escape, and far from it the near test never fires. It
// is finite, so the test does no arithmetic on infinities or NaNs.
constexpr long double nothing_saved = 0x1p64L;

// What the register loop reads and writes; the assembly takes the offsets
// of the fields from offsetof operands.
struct alignas(16) LaneBlock {
  long double z[2 * lanes];      // the lanes' iterates x0 y0 x1 y1 x2 y2, in and out
  long double start[2 * lanes];  // the iterates at the start of the last block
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
// of iterates (x, y in 16-byte slots), 16 per lane of c, 4 per lane of the
// counters and of near.
static_assert(sizeof(long double) == 16, "x87 extended values are stored in 16-byte slots");
static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4 && sizeof(float) == 4);

// Why the register loop stopped.
enum Stop : int32_t { ran_all_blocks = 0, escaped_in_block = 1, came_near = 2 };

std::atomic<uint64_t> nonfinite_block_ends{0};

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

// Runs blocks of kernel_block_passes passes of all three lanes entirely in
// the register stack, until `max_blocks` blocks are done, a lane ends a
// block beyond the threshold, or a lane comes back near its saved iterate. The
// six lane values live in st(0)..st(5) as x0 y0 x1 y1 x2 y2; a pass pushes
// one copy (seven registers), the escape test two squares (all eight).
// Before every eighth block the iterates are put aside in `start`; after
// every block the lanes that came back near their saved iterate leave, and
// after every second block the lanes whose countdown ends are saved for
// cycle detection. Returns why
// it stopped; `blocks` tells how many blocks were run, the last one
// included.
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

// The 80 bits of an extended value; the rest of its slot is padding.
bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// What an idle lane holds: 0 with c = 0 stays 0, never escapes and never
// saves.
void make_idle(LaneBlock& b, int k) {
  b.z[2 * k] = b.z[2 * k + 1] = 0.0L;
  b.c[2 * k] = b.c[2 * k + 1] = 0.0;
  b.saved[2 * k] = b.saved[2 * k + 1] = nothing_saved;
  b.saved_x[k] = static_cast<double>(nothing_saved);
  b.near[k] = 0.0f;
  b.countdown[k] = b.interval[k] = 1 << 30;
}

// A lane taking up the orbit of c at the iterate (x, y). Its first save
// waits two pairs of blocks (the orbit settles a little first), and the
// interval that follows it is 16 pairs (each save doubles the interval), so
// that returns after up to 288 passes are met from the first save on.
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

// A point on its way through a lane.
struct Lane {
  KernelPoint* point = nullptr;  // nullptr: the lane is idle
  int32_t done = 0;              // passes made so far
  // The attracting cycle found near the orbit (period > 0), its centre at
  // the orbit's phase after `centre_at` passes; the lane waits until `wake`
  // to try a proof around it, and gives the cycle up after `misses` too
  // many failed proofs.
  CycleEstimate cycle;
  int32_t centre_at = 0;
  int32_t wake = 0;
  int32_t misses = 0;
  double expected = 0.0;  // the distance from the cycle expected at the wake (0: none)
  double last_holds = 0.0;  // the distance at the last look (0: none), and when
  int32_t last_at = 0;
};

// Continues the plain loop from the iterate (x, y) reached after `done`
// passes, testing every pass, for at most `passes` passes or up to `limit`.
// True when the point is finished (escaped, or at the limit); then `done`,
// modulus2 and (x, y) are what the plain loop ends with.
bool step_passes(long double& x, long double& y, long double cr, long double ci, int32_t passes, int32_t limit,
                 int32_t& done, long double& modulus2) {
  Iterate z{x, y, x * x, y * y};
  bool finished = false;
  for (int32_t i = 0; i < passes; ++i) {
    if (done == limit) {
      finished = true;
      break;
    }
    ++done;
    iteration_step(z, cr, ci);
    modulus2 = squared_modulus(z);
    if (beyond_threshold(modulus2)) {
      finished = true;
      break;
    }
  }
  if (done == limit) finished = true;
  x = z.x;
  y = z.y;
  return finished;
}

// Reports a point the plain loop finished after `done` passes.
void report_stepped(KernelPoint& p, int32_t done, int32_t limit, long double modulus2, long double x,
                    long double y, int32_t output_mode) {
  const bool escaped = beyond_threshold(modulus2);
  p.count = escaped ? done : limit;
  p.passes_made = done;
  p.ending = KernelEnding::passes;
  report_point(escaped, p.count, modulus2, x, y, output_mode, p.escape_value, p.final_angle);
}

// Continues the plain loop from the iterate (x, y) reached after lane.done
// passes, testing every pass, up to the limit, and reports the point.
void finish_by_steps(Lane& lane, long double x, long double y, int32_t limit, int32_t output_mode) {
  KernelPoint& p = *lane.point;
  long double modulus2 = 0.0L;
  step_passes(x, y, p.c_re, p.c_im, limit, limit, lane.done, modulus2);
  report_stepped(p, lane.done, limit, modulus2, x, y, output_mode);
  lane.point = nullptr;
}

// The orbit came back to a saved iterate bit for bit, or is proven to stay
// inside a disk that maps into itself: it never escapes, and the point gets
// what running to the limit gives.
void finish_as_bounded(Lane& lane, int32_t limit, int32_t output_mode, KernelEnding ending) {
  KernelPoint& p = *lane.point;
  p.count = limit;
  p.passes_made = lane.done;
  p.ending = ending;
  report_point(false, limit, 0.0L, 0.0L, 0.0L, output_mode, p.escape_value, p.final_angle);
  lane.point = nullptr;
}

// The points of one call, handed out in order.
struct PointQueue {
  KernelPoint* points;
  int n;
  int taken = 0;
};

// Gives lane k a point that needs at least one more whole block, or leaves
// it idle when none is left. Points outside the fast range take the plain
// loop; points with less than a block to the limit finish pass by pass.
void refill_lane(Lane& l, LaneBlock& b, int k, PointQueue& queue, int32_t limit, int32_t output_mode) {
  for (;;) {
    if (l.point == nullptr) {
      if (queue.taken == queue.n) {
        make_idle(b, k);
        return;
      }
      KernelPoint& p = queue.points[queue.taken++];
      if (!(std::fabs(p.c_re) < largest_fast_c && std::fabs(p.c_im) < largest_fast_c)) {
        iterate_point(p.c_re, p.c_im, limit, p.count, p.escape_value, p.final_angle, output_mode);
        p.passes_made = p.count;
        p.ending = KernelEnding::passes;
        continue;
      }
      // The first passes in the plain loop: most points of a picture that
      // escape at all escape within them, cheaper than through a lane.
      long double x = p.c_re;
      long double y = p.c_im;
      int32_t done = 0;
      long double modulus2 = 0.0L;
      if (step_passes(x, y, p.c_re, p.c_im, plain_first_passes, limit, done, modulus2)) {
        report_stepped(p, done, limit, modulus2, x, y, output_mode);
        continue;
      }
      l = Lane{};
      l.point = &p;
      l.done = done;
      start_lane(b, k, p.c_re, p.c_im, x, y);
    }
    if (limit - l.done >= kernel_block_passes) return;
    finish_by_steps(l, b.z[2 * k], b.z[2 * k + 1], limit, output_mode);
  }
}

// The lane goes back to looking for returns near its present iterate.
void forget_cycle(Lane& l, LaneBlock& b, int k) {
  l.cycle = CycleEstimate{};
  l.expected = 0.0;
  l.last_holds = 0.0;
  b.near[k] = first_near / static_cast<float>(near_shrink);
  b.saved[2 * k] = b.z[2 * k];
  b.saved[2 * k + 1] = b.z[2 * k + 1];
  b.saved_x[k] = static_cast<double>(b.z[2 * k]);
  b.countdown[k] = b.interval[k];
}

// Lane k's orbit near its attracting cycle (l.cycle, centred at the
// orbit's present phase): a proof when the model says the orbit is close
// enough to the cycle; otherwise, or when the proof fails, the next try is
// set for when the orbit should be there (the distance shrinks by the gain
// every period), and the lane stops looking for returns meanwhile.
void try_proof(Lane& l, LaneBlock& b, int k, int32_t limit, int32_t output_mode) {
  const long double x = b.z[2 * k];
  const long double y = b.z[2 * k + 1];
  const CycleEstimate& cycle = l.cycle;
  const double holds = distance_from_centre(x, y, cycle.centre_x, cycle.centre_y);
  if (l.expected > 0.0 && !(holds <= wander * l.expected)) {
    // Not winding in as the cycle's gain says: not this cycle's orbit (yet).
    forget_cycle(l, b, k);
    return;
  }
  double target = proof_share * cycle.reach;
  double longest = longest_wait;
  // Farther from the centre than the gain says: the centre is probably off
  // the cycle, and the passes of a proof (failing or not) move it back on.
  const bool lagging = l.expected > 0.0 && holds > lag_share * l.expected;
  // The reach of an estimate taken far from the cycle is rough: the first
  // look within a few times of it spends a proof on measuring it.
  const bool measuring = l.misses == 0 && l.last_holds > 0.0 && holds <= measure_share * target;
  if (cycle.reach == 0.0 || holds <= target || lagging || measuring) {
    if (prove_disk_maps_into_itself(x, y, l.point->c_re, l.point->c_im, cycle.period, cycle.centre_x,
                                    cycle.centre_y, disk_radius_for(x, y, cycle), &l.cycle)) {
      finish_as_bounded(l, limit, output_mode, KernelEnding::certificate);
      return;
    }
    if (++l.misses > most_misses || !(cycle.gain < 1.0)) {
      forget_cycle(l, b, k);
      return;
    }
    target = proof_share * cycle.reach;  // corrected by the failed proof
    if (cycle.reach == 0.0 || holds <= target) {
      target = holds / retry_shrink;
      longest = retry_wait;
    }
  }
  // How fast the orbit winds in: as seen since the last look, once there
  // was one (far from the cycle the gain there says little); at first the
  // lane looks again soon.
  double rate = cycle.gain;
  if (l.last_holds > 0.0 && l.done > l.last_at) {
    const double seen = std::pow(holds / l.last_holds, static_cast<double>(cycle.period) / (l.done - l.last_at));
    if (seen > 0.0 && seen < 1.0) rate = seen;
  } else if (longest > first_wait) {
    longest = first_wait;
  }
  l.last_holds = holds;
  l.last_at = l.done;
  double periods = std::ceil(std::log(holds / target) / -std::log(rate));
  if (!(periods >= 1.0)) periods = 1.0;
  if (periods > longest) periods = longest;
  l.expected = holds * std::pow(rate, periods);
  const double wait = periods * cycle.period;
  l.wake = wait < static_cast<double>(limit - l.done) ? l.done + static_cast<int32_t>(wait) : limit;
  b.near[k] = -1.0f;
}

// Looks for an attracting cycle near lane k's orbit and, when there is one,
// tries or schedules a proof around it.
void try_certificate(Lane& l, LaneBlock& b, int k, const CertificateSearch& search, int32_t limit,
                     int32_t output_mode) {
  const CycleEstimate cycle = estimate_cycle(b.z[2 * k], b.z[2 * k + 1], l.point->c_re, l.point->c_im, search);
  if (cycle.period == 0 || !(cycle.gain < 1.0)) return;
  l.cycle = cycle;
  l.centre_at = l.done;
  l.misses = 0;
  l.expected = 0.0;
  l.last_holds = 0.0;
  try_proof(l, b, k, limit, output_mode);
}

// Lane k wakes for its next proof: the centre is taken along the cycle to
// the orbit's present phase first.
void wake_for_proof(Lane& l, LaneBlock& b, int k, int32_t limit, int32_t output_mode) {
  Iterate centre{l.cycle.centre_x, l.cycle.centre_y, l.cycle.centre_x * l.cycle.centre_x,
                 l.cycle.centre_y * l.cycle.centre_y};
  // Radii around the cycle scale with the derivative of the passes between
  // the two phases (to first order).
  double scale = 1.0;
  for (int32_t s = (l.done - l.centre_at) % l.cycle.period; s > 0; --s) {
    scale *= 2.0 * std::sqrt(static_cast<double>(squared_modulus(centre)));
    iteration_step(centre, l.point->c_re, l.point->c_im);
  }
  l.cycle.floor *= scale;
  l.cycle.reach *= scale;
  l.expected *= scale;
  l.last_holds *= scale;
  l.cycle.centre_x = centre.x;
  l.cycle.centre_y = centre.y;
  l.centre_at = l.done;
  try_proof(l, b, k, limit, output_mode);
}

// Lane k has come back near its saved iterate (the assembly looked at x):
// an exact repeat ends the point; a return near in both parts earns a try
// at a certificate. Otherwise the lane waits for a return to the iterate it
// holds now that is closer in x by near_shrink, so a point gets a handful
// of tries at most.
void look_at_return(Lane& l, LaneBlock& b, int k, int32_t limit, int32_t output_mode) {
  const long double x = b.z[2 * k];
  const long double y = b.z[2 * k + 1];
  const long double dx = fabsl(b.saved[2 * k] - x);
  const long double near = b.near[k];
  if (!(dx <= near)) return;
  if (same_bits(x, b.saved[2 * k]) && same_bits(y, b.saved[2 * k + 1])) {
    finish_as_bounded(l, limit, output_mode, KernelEnding::repeat);
    return;
  }
  const long double dy = fabsl(b.saved[2 * k + 1] - y);
  b.near[k] = static_cast<float>(dx / near_shrink > smallest_near ? dx / near_shrink : smallest_near);
  b.saved[2 * k] = x;
  b.saved[2 * k + 1] = y;
  b.saved_x[k] = static_cast<double>(x);
  // Passes since the save, at most: the countdown started at the interval
  // and counts pairs of blocks (a pair may have been cut short where the
  // register loop was left, and the block just ended may be the first of
  // one).
  const int32_t lag = (b.interval[k] - b.countdown[k] + 2) * 2 * kernel_block_passes;
  b.countdown[k] = b.interval[k];
  const long double apart = dx > dy ? dx : dy;
  if (apart <= first_near) try_certificate(l, b, k, CertificateSearch{0, lag, apart}, limit, output_mode);
}

}  // namespace

bool iterate_points(KernelPoint* points, int n, int32_t iteration_limit, int32_t output_mode,
                    const std::atomic<bool>* cancel) {
  keep_extended_precision();

  Lane lane[lanes];
  LaneBlock b;
  for (int k = 0; k < lanes; ++k) make_idle(b, k);
  PointQueue queue{points, n};

  for (;;) {
    int active = 0;
    int32_t max_blocks = blocks_between_looks;
    for (int k = 0; k < lanes; ++k) {
      Lane& l = lane[k];
      refill_lane(l, b, k, queue, iteration_limit, output_mode);
      if (l.point == nullptr) continue;
      ++active;
      // Stop in time for the limit, and for the lane's next certificate.
      const int32_t to_limit = (iteration_limit - l.done) / kernel_block_passes;
      if (to_limit < max_blocks) max_blocks = to_limit;
      if (l.cycle.period > 0) {
        const int32_t to_wake = (l.wake - l.done + kernel_block_passes - 1) / kernel_block_passes;
        if (to_wake < max_blocks) max_blocks = to_wake < 1 ? 1 : to_wake;
      }
    }
    if (active == 0) return true;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;

    int32_t blocks = 0;
    const Stop stop = run_lanes(b, max_blocks, blocks);
    // Every block but the last ended within the threshold, so only the last
    // can have ended on an infinity or a NaN (which would stay one).
    for (int k = 0; k < 2 * lanes; ++k) {
      if (!std::isfinite(b.z[k])) {
        nonfinite_block_ends.fetch_add(1, std::memory_order_relaxed);
        break;
      }
    }

    for (int k = 0; k < lanes; ++k) {
      Lane& l = lane[k];
      if (l.point == nullptr) continue;
      const long double x = b.z[2 * k];
      const long double y = b.z[2 * k + 1];
      if (stop == escaped_in_block) {
        if (!(x * x + y * y <= static_cast<long double>(escape_threshold))) {  // the assembly's test
          // Escaped inside the last block: take that block again from its
          // start, testing every pass.
          l.done += b.kept_after * kernel_block_passes;
          finish_by_steps(l, b.start[2 * k], b.start[2 * k + 1], iteration_limit, output_mode);
          continue;
        }
      }
      l.done += blocks * kernel_block_passes;
      if (l.cycle.period > 0) {
        if (l.done >= l.wake) wake_for_proof(l, b, k, iteration_limit, output_mode);
      } else if (stop == came_near) {
        look_at_return(l, b, k, iteration_limit, output_mode);
      }
    }
  }
}

uint64_t kernel_nonfinite_block_ends() { return nonfinite_block_ends.load(std::memory_order_relaxed); }

void iterate_point_fast(double c_re, double c_im, int32_t iteration_limit, int32_t& iteration_count,
                        float& escape_value, float& final_angle, int32_t output_mode) {
  KernelPoint p{c_re, c_im};
  iterate_points(&p, 1, iteration_limit, output_mode);
  iteration_count = p.count;
  if (output_mode == 0) escape_value = p.escape_value;
  if (output_mode > 0) final_angle = p.final_angle;
}

}  // namespace zeno
