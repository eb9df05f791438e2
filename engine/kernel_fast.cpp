#include "engine/kernel_fast.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/fpu.hpp"
#include "engine/kernel.hpp"
#include "engine/kernel_certificate.hpp"
#include "engine/kernel_lanes.hpp"

namespace zeno {

namespace {

using namespace lane_loop;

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

// After a return the lane waits for one this many times closer in x (a
// handful of looks per point at most), but never asks for one closer than
// smallest_near (the near test compares with the saved x rounded to
// binary64); a return within first_near in both parts earns an estimate.
constexpr long double near_shrink = 4.0L;
constexpr long double smallest_near = 0x1p-42L;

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

std::atomic<uint64_t> nonfinite_block_ends{0};

// The 80 bits of an extended value; the rest of its slot is padding.
bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// What a lane knows of the attracting cycle near its orbit, once an
// estimate found one (cycle.period > 0): its centre at the orbit's phase
// after `centre_at` passes; the lane waits until `wake` to look again, and
// gives the cycle up after too many `misses` (failed proofs).
struct CycleWatch {
  CycleEstimate cycle;
  int32_t centre_at = 0;
  int32_t wake = 0;
  int32_t misses = 0;
  double expected = 0.0;    // the distance from the cycle expected at the wake (0: none)
  double last_holds = 0.0;  // the distance at the last look (0: none), and when
  int32_t last_at = 0;
};

// A point on its way through a lane.
struct Lane {
  KernelPoint* point = nullptr;  // nullptr: the lane is idle
  int32_t done = 0;              // passes made so far
  CycleWatch watch;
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
  l.watch = CycleWatch{};
  b.near[k] = first_near / static_cast<float>(near_shrink);
  b.saved[2 * k] = b.z[2 * k];
  b.saved[2 * k + 1] = b.z[2 * k + 1];
  b.saved_x[k] = static_cast<double>(b.z[2 * k]);
  b.countdown[k] = b.interval[k];
}

// Lane k's orbit near its attracting cycle (l.watch.cycle, centred at the
// orbit's present phase): a proof when the model says the orbit is close
// enough to the cycle; otherwise, or when the proof fails, the next try is
// set for when the orbit should be there (the distance shrinks by the gain
// every period), and the lane stops looking for returns meanwhile.
void try_proof(Lane& l, LaneBlock& b, int k, int32_t limit, int32_t output_mode) {
  CycleWatch& w = l.watch;
  const long double x = b.z[2 * k];
  const long double y = b.z[2 * k + 1];
  const CycleEstimate& cycle = w.cycle;
  const double holds = distance_from_centre(x, y, cycle.centre_x, cycle.centre_y);
  if (w.expected > 0.0 && !(holds <= wander * w.expected)) {
    // Not winding in as the cycle's gain says: not this cycle's orbit (yet).
    forget_cycle(l, b, k);
    return;
  }
  double target = proof_share * cycle.reach;
  double longest = longest_wait;
  // Farther from the centre than the gain says: the centre is probably off
  // the cycle, and the passes of a proof (failing or not) move it back on.
  const bool lagging = w.expected > 0.0 && holds > lag_share * w.expected;
  // The reach of an estimate taken far from the cycle is rough: the first
  // look within a few times of it spends a proof on measuring it.
  const bool measuring = w.misses == 0 && w.last_holds > 0.0 && holds <= measure_share * target;
  if (cycle.reach == 0.0 || holds <= target || lagging || measuring) {
    if (prove_disk_maps_into_itself(x, y, l.point->c_re, l.point->c_im, cycle.period, cycle.centre_x,
                                    cycle.centre_y, disk_radius_for(x, y, cycle), &w.cycle)) {
      finish_as_bounded(l, limit, output_mode, KernelEnding::certificate);
      return;
    }
    if (++w.misses > most_misses || !(cycle.gain < 1.0)) {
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
  if (w.last_holds > 0.0 && l.done > w.last_at) {
    const double seen = std::pow(holds / w.last_holds, static_cast<double>(cycle.period) / (l.done - w.last_at));
    if (seen > 0.0 && seen < 1.0) rate = seen;
  } else if (longest > first_wait) {
    longest = first_wait;
  }
  w.last_holds = holds;
  w.last_at = l.done;
  double periods = std::ceil(std::log(holds / target) / -std::log(rate));
  if (!(periods >= 1.0)) periods = 1.0;
  if (periods > longest) periods = longest;
  w.expected = holds * std::pow(rate, periods);
  const double wait = periods * cycle.period;
  w.wake = wait < static_cast<double>(limit - l.done) ? l.done + static_cast<int32_t>(wait) : limit;
  b.near[k] = -1.0f;
}

// Looks for an attracting cycle near lane k's orbit and, when there is one,
// tries or schedules a proof around it.
void try_certificate(Lane& l, LaneBlock& b, int k, const CertificateSearch& search, int32_t limit,
                     int32_t output_mode) {
  const CycleEstimate cycle = estimate_cycle(b.z[2 * k], b.z[2 * k + 1], l.point->c_re, l.point->c_im, search);
  if (cycle.period == 0 || !(cycle.gain < 1.0)) return;
  l.watch = CycleWatch{cycle, l.done};
  try_proof(l, b, k, limit, output_mode);
}

// Lane k wakes for its next proof: the centre is taken along the cycle to
// the orbit's present phase first.
void wake_for_proof(Lane& l, LaneBlock& b, int k, int32_t limit, int32_t output_mode) {
  CycleWatch& w = l.watch;
  Iterate centre = start_iterate(w.cycle.centre_x, w.cycle.centre_y);
  // Radii around the cycle scale with the derivative of the passes between
  // the two phases (to first order).
  double scale = 1.0;
  for (int32_t s = (l.done - w.centre_at) % w.cycle.period; s > 0; --s) {
    scale *= 2.0 * std::sqrt(static_cast<double>(squared_modulus(centre)));
    iteration_step(centre, l.point->c_re, l.point->c_im);
  }
  w.cycle.floor *= scale;
  w.cycle.reach *= scale;
  w.expected *= scale;
  w.last_holds *= scale;
  w.cycle.centre_x = centre.x;
  w.cycle.centre_y = centre.y;
  w.centre_at = l.done;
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
      if (l.watch.cycle.period > 0) {
        const int32_t to_wake = (l.watch.wake - l.done + kernel_block_passes - 1) / kernel_block_passes;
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
          // Escaped inside the last block: take the blocks since the start
          // kept last (at most blocks_between_keeps) again, testing every pass.
          l.done += b.kept_after * kernel_block_passes;
          finish_by_steps(l, b.start[2 * k], b.start[2 * k + 1], iteration_limit, output_mode);
          continue;
        }
      }
      l.done += blocks * kernel_block_passes;
      if (l.watch.cycle.period > 0) {
        if (l.done >= l.watch.wake) wake_for_proof(l, b, k, iteration_limit, output_mode);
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
