#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/deep/perturb.hpp"
#include "engine/deep/perturb_loops.hpp"
#include "engine/deep/perturb_pass.hpp"
#include "engine/fpu.hpp"
#include "engine/kernel.hpp"

namespace zeno {

namespace {

// Passes of one single-pixel register run at most, so that the cancellation
// flag and the repeat test are looked at now and then even on a long quiet
// stretch.
constexpr int32_t longest_run = 1 << 16;

// Blocks of one two-pixel run at most (4096 passes of each pixel).
constexpr int32_t longest_pair_run = 4096 / deep_block_passes;

// Passes between two looks at the cancellation flag, at least.
constexpr int32_t passes_between_looks = 4096;

// Passes made in two-pixel blocks (deep_pair_passes()).
std::atomic<uint64_t> pair_passes{0};

// The 80 bits of an extended value; the rest of its slot is padding.
bool same_bits(long double u, long double v) { return std::memcmp(&u, &v, 10) == 0; }

// Where a pixel stands, as far as its future is concerned: its reference
// index taken into the first period of a periodic reference, and delta.
struct Place {
  int64_t m = -1;
  long double wr = 0.0L;
  long double wi = 0.0L;
};

bool same_place(const Place& u, const Place& v) {
  return u.m == v.m && same_bits(u.wr, v.wr) && same_bits(u.wi, v.wi);
}

// A pixel on its way.
struct Lane {
  DeepPoint* point = nullptr;  // nullptr: the lane is idle
  DeepOrbitState s;
  long double ps = 0.0L;  // dc 2^S
  long double qs = 0.0L;
  int32_t count = 0;       // passes made
  bool blocks = false;     // may run in blocks: unscaled, and dc within the orbit's offset bound
  // Passes of the lane's next run alone while it cannot run in blocks:
  // doubled after every quiet run alone, back to one block after an event
  // or a run in blocks.
  int32_t alone = 2 * deep_block_passes;
  int32_t since_look = 0;  // passes since the cancellation flag was looked at
  // Exact repeats of the pixel's place (Brent): the place after visit 1, 2,
  // 4, 8, ... is compared with the place after every later visit.
  Place saved;
  int64_t visits = 0;
  int64_t next_save = 1;
};

// What every lane of one call shares.
struct Pixels {
  const ReferenceOrbit& orbit;
  DeepScale k;
  int32_t limit;
  int32_t output_mode;
  const std::atomic<bool>* cancel;
  DeepPoint* next;
  DeepPoint* end;
};

void start_lane(Pixels& px, Lane& l) {
  DeepPoint& p = *px.next++;
  l = Lane{};
  l.point = &p;
  l.s = start_state(px.k, p.dc_re, p.dc_im);
  l.ps = p.dc_re * px.k.up;
  l.qs = p.dc_im * px.k.up;
  l.blocks = px.orbit.scale == 0 && !px.orbit.block_quiet.empty() &&
             fabsl(p.dc_re) + fabsl(p.dc_im) <= px.orbit.offset_bound;
}

// Reports the pixel and leaves the lane idle.
void finish_lane(Pixels& px, Lane& l, bool escaped, long double modulus2) {
  DeepPoint& p = *l.point;
  p.passes_made = l.count;
  p.count = escaped ? l.count : px.limit;
  report_point(escaped, p.count, modulus2, l.s.x, l.s.y, px.output_mode, p.escape_value, p.final_angle);
  l.point = nullptr;
}

// After passes that ended quietly at point m: z as the last pass formed it.
void take_quiet_end(const Pixels& px, Lane& l) {
  const ReferencePoint& z = px.orbit.point[static_cast<size_t>(l.s.m)];
  l.s.x = z.x() + l.s.wr * px.k.down;
  l.s.y = z.y() + l.s.wi * px.k.down;
}

// After the lane's passes: the limit, and exact repeats. Returns false when
// the cancellation flag was seen set.
bool look_at(Pixels& px, Lane& l, int32_t passes) {
  if (l.count == px.limit) {
    finish_lane(px, l, false, 0.0L);
    return true;
  }
  const Place now{px.orbit.place(l.s.m), l.s.wr, l.s.wi};
  if (same_place(now, l.saved)) {
    // The place decides every later pass: the pixel never escapes, and
    // running to the limit would report what finish_lane() reports.
    finish_lane(px, l, false, 0.0L);
    return true;
  }
  if (++l.visits == l.next_save) {
    l.saved = now;
    l.next_save *= 2;
  }
  l.since_look += passes;
  if (l.since_look >= passes_between_looks) {
    l.since_look = 0;
    if (px.cancel != nullptr && px.cancel->load(std::memory_order_relaxed)) return false;
  }
  return true;
}

// Passes of one pixel alone, each with both tests bounded, at most
// max_passes of them (to the reference's end and the limit at most), the
// pass that might escape or rebase finished exactly. Returns false when the
// cancellation flag was seen set.
bool run_single(Pixels& px, Lane& l, int32_t max_passes) {
  const ReferenceOrbit& orbit = px.orbit;
  continue_reference(orbit, px.k, l.s);
  const int32_t passes = static_cast<int32_t>(
      std::min<int64_t>({int64_t{px.limit} - l.count, orbit.last() - l.s.m, int64_t{max_passes}}));
  PassBlock blk;
  blk.wr = l.s.wr;
  blk.wi = l.s.wi;
  blk.ps = l.ps;
  blk.qs = l.qs;
  blk.down = px.k.down;
  int32_t done = 0;
  const auto m = static_cast<size_t>(l.s.m);
  const auto run = orbit.scale == 0 ? run_unscaled : run_scaled;
  const Exit exit = run(blk, &orbit.point[m], &orbit.quiet[m], passes, done);
  l.count += done;
  l.s.m += done;
  if (exit == ran_all) {
    l.s.wr = blk.wr;
    l.s.wi = blk.wi;
    take_quiet_end(px, l);
    l.alone = std::min(2 * l.alone, longest_run);
  } else {
    l.alone = 2 * deep_block_passes;
    long double modulus2 = 0.0L;
    if (finish_pass(orbit, px.k, l.s, blk.wr, blk.wi, modulus2)) {
      finish_lane(px, l, true, modulus2);
      return true;
    }
  }
  return look_at(px, l, done);
}

// Whole blocks the lane may make before its reference's end and its limit.
int64_t blocks_left(const Pixels& px, const Lane& l) {
  return std::min(px.orbit.last() - l.s.m, int64_t{px.limit} - l.count) / deep_block_passes;
}

// Whether the lane may start a block now: the asm's test, made before.
bool quiet_for_a_block(const Pixels& px, const Lane& l) {
  const long double d = fabsl(l.s.wr) + fabsl(l.s.wi);
  return d <= static_cast<long double>(px.orbit.block_quiet[static_cast<size_t>(l.s.m)]);
}

bool ready_for_blocks(const Pixels& px, const Lane& l) {
  return l.point != nullptr && l.blocks && l.s.m != px.orbit.last() && blocks_left(px, l) > 0 &&
         quiet_for_a_block(px, l);
}

// Blocks of two pixels. Returns false when the cancellation flag was seen set.
bool run_pair_of(Pixels& px, Lane& first, Lane& second) {
  const ReferenceOrbit& orbit = px.orbit;
  const auto max_blocks = static_cast<int32_t>(
      std::min<int64_t>({blocks_left(px, first), blocks_left(px, second), int64_t{longest_pair_run}}));
  PairBlock b;
  b.w[0] = first.s.wr;
  b.w[1] = first.s.wi;
  b.w[2] = second.s.wr;
  b.w[3] = second.s.wi;
  b.p[0] = first.ps;
  b.p[1] = second.ps;
  b.q[0] = first.qs;
  b.q[1] = second.qs;
  const auto m1 = static_cast<size_t>(first.s.m);
  const auto m2 = static_cast<size_t>(second.s.m);
  int32_t blocks = 0;
  run_pair(b, &orbit.point[m1], &orbit.block_quiet[m1], &orbit.point[m2], &orbit.block_quiet[m2], max_blocks, blocks);
  const int32_t passes = blocks * deep_block_passes;
  if (passes == 0) return true;
  pair_passes.fetch_add(2 * static_cast<uint64_t>(passes), std::memory_order_relaxed);
  Lane* lanes[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    Lane& l = *lanes[i];
    l.s.wr = b.w[2 * i];
    l.s.wi = b.w[2 * i + 1];
    l.s.m += passes;
    l.count += passes;
    l.alone = 2 * deep_block_passes;
    take_quiet_end(px, l);
    if (!look_at(px, l, passes)) return false;
  }
  return true;
}

}  // namespace

uint64_t deep_pair_passes() { return pair_passes.load(std::memory_order_relaxed); }

bool iterate_deep_points(const ReferenceOrbit& orbit, DeepPoint* points, int n, int32_t iteration_limit,
                         int32_t output_mode, const std::atomic<bool>* cancel) {
  keep_extended_precision();
  Pixels px{orbit, scale_of(orbit), iteration_limit, output_mode, cancel, points, points + n};
  Lane lane[2];
  for (;;) {
    for (Lane& l : lane) {
      if (l.point == nullptr && px.next != px.end) start_lane(px, l);
    }
    const bool both = lane[0].point != nullptr && lane[1].point != nullptr;
    if (!both && lane[0].point == nullptr && lane[1].point == nullptr) return true;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    if (both && lane[0].blocks && lane[1].blocks) {
      // Two pixels that may run in blocks: together while both can, each
      // alone for a few passes where it cannot (near an escape, a rebase,
      // the reference's end or the limit).
      const bool ready0 = ready_for_blocks(px, lane[0]);
      const bool ready1 = ready_for_blocks(px, lane[1]);
      if (ready0 && ready1) {
        if (!run_pair_of(px, lane[0], lane[1])) return false;
        continue;
      }
      for (int i = 0; i < 2; ++i) {
        if (!(i == 0 ? ready0 : ready1) && !run_single(px, lane[i], lane[i].alone)) return false;
      }
      continue;
    }
    // One pixel left, or pixels that cannot run in blocks: each alone.
    for (Lane& l : lane) {
      if (l.point != nullptr && !run_single(px, l, longest_run)) return false;
    }
  }
}

}  // namespace zeno
