// zenoplot-render-plain: zenoplot-render built with this file in place of
// driver/render_workers.cpp, so that every row is decided by the plain
// sequential loop (decide_row) on the render loop's own thread, one row
// after the other: no worker threads, no fast kernel, no mirror rows. Made
// only to produce the golden pictures (README.md here); the product has no
// such option.
//
// The linker takes these definitions and leaves render_workers.cpp out of
// the program; should the render loop ever stop taking its rows from
// RenderWorkers, nothing would pass through here, so the count of rows
// decided is printed at the end for the golden scripts and tests to check.

#include <cstdio>
#include <memory>
#include <vector>

#include "driver/render.hpp"
#include "driver/render_workers.hpp"
#include "engine/fpu.hpp"

namespace zeno {

void lower_worker_priority() {}

int worker_count(int) { return 1; }

struct RenderWorkers::State {
  PictureJob job;
  std::vector<int> order;
  RowDecisions row;
  long rows_decided = 0;
};

RenderWorkers::RenderWorkers() : state_(std::make_unique<State>()) {}

RenderWorkers::~RenderWorkers() {
  std::fprintf(stderr, "zenoplot-render-plain: %ld rows decided by the plain loop\n", state_->rows_decided);
}

void RenderWorkers::start_threads(int) {}

void RenderWorkers::start(const PictureJob& job, const std::vector<int>& order, int) {
  state_->job = job;
  state_->order = order;
}

const RowDecisions& RenderWorkers::row(std::size_t i) {
  keep_extended_precision();
  decide_row(state_->job, state_->order.at(i), state_->row);
  ++state_->rows_decided;
  return state_->row;
}

void RenderWorkers::finish() noexcept {}

int RenderWorkers::threads() const { return 0; }

bool RenderWorkers::idle() const { return true; }

}  // namespace zeno
