// Whole deep pictures as the program computes them: the deep view from the
// texts, the reference orbit (on its own thread, as the render loop has it
// computed), then every row decided by the pixel workers with the deep
// engine's fast path, consumed in the render loop's order. Prints one table
// row per view: the reference's time and share, the pixels' time with one
// worker and with N, the speed-up, and iterations per second.
//
//   zeno_deep_picture_bench [--views a,b,...] [--threads N] [--repeat R] [--check]
//
// Views: near_i_50, near_i_100, near_i_300 (near the Misiurewicz point c = i,
// structure at every depth with modest counts), minibrot_50, minibrot_100
// (centred on a minibrot a quarter of the view wide, interior to the limit),
// antenna_100 (the real axis in the antenna: the reference runs the whole
// limit). 640 x 480, Escape, the default iteration limit. --check also runs
// the plain loop on one thread and compares every decision (slow).
//
// Painting and writing the file are left out (they cost the same as for a
// standard picture and next to nothing). Each time is the best of R runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "deep/deep_support.hpp"
#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/render.hpp"
#include "driver/render_workers.hpp"
#include "driver/session.hpp"
#include "engine/fpu.hpp"

namespace {

using namespace zeno;
using bench::process_cpu_seconds;
using bench::seconds_since;
using bench::Timing;

struct NamedView {
  std::string name;
  DeepCase c;
};

std::vector<NamedView> named_views() {
  std::vector<NamedView> views;
  for (const int k : {50, 100, 300}) views.push_back({"near_i_" + std::to_string(k), deep_test::near_i(k, 640, 480)});
  for (const int k : {50, 100}) views.push_back({"minibrot_" + std::to_string(k), deep_test::on_minibrot(k, 640, 480)});
  views.push_back({"antenna_100", DeepCase{"-1.9", "0", "1e100", 640, 480}});
  return views;
}

struct Picture {
  std::vector<RowDecisions> rows;
  int64_t total = 0;
};

// The rows through the workers, in the render loop's order.
void run_pool(RenderWorkers& workers, const PictureJob& job, const std::vector<int>& order, int threads,
              Picture& out, Timing& timing) {
  out.rows.assign(order.size(), RowDecisions{});
  out.total = 0;
  const double cpu0 = process_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  {
    DecidedRows decided(workers, job, order, threads);
    for (std::size_t i = 0; i < order.size(); ++i) {
      out.rows[i] = decided.row(i);
      for (int c = 0; c < job.width; ++c) out.total += out.rows[i].iterations[static_cast<std::size_t>(c)];
    }
  }
  timing.keep_best({seconds_since(t0), process_cpu_seconds() - cpu0});
}

bool same(const Picture& a, const Picture& b, int width) {
  if (a.total != b.total) return false;
  for (std::size_t i = 0; i < a.rows.size(); ++i)
    for (int c = 0; c < width; ++c) {
      const auto k = static_cast<std::size_t>(c);
      if (a.rows[i].index[k] != b.rows[i].index[k] || a.rows[i].iterations[k] != b.rows[i].iterations[k]) return false;
    }
  return true;
}

bool wanted(const std::string& list, const std::string& name) {
  return list.empty() || ("," + list + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_extended_precision();
  std::string views;
  int threads = 0;
  int repeat = 1;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--views" && i + 1 < argc) {
      views = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--check") {
      check = true;
    } else {
      std::fprintf(stderr, "usage: %s [--views near_i_50,...] [--threads N] [--repeat R] [--check]\n", argv[0]);
      return 2;
    }
  }
  threads = worker_count(threads);

  std::printf("640 x 480, Escape, default limit; %d worker threads, best of %d; wall-clock seconds (cpu: the\n"
              "process's CPU time with one worker); the reference on its own thread before the rows\n\n",
              threads, repeat);
  std::printf("| view | limit | reference points | reference s | 1 worker s | 1 worker cpu s | %d workers s | "
              "speed-up | reference share (%d workers) | M it/s (%d workers) |\n",
              threads, threads, threads);
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);

  RenderWorkers workers;
  bool all_equal = true;
  for (const NamedView& v : named_views()) {
    if (!wanted(views, v.name)) continue;
    Session s;
    set_picture_size(s.params, v.c.width, v.c.height);
    set_color_mode(s.params, false);
    set_magnification_ceiling(s.params);
    set_algorithm(s.params, Algorithm::escape);
    s.params.deep = DeepSettings{true, v.c.center_x, v.c.center_y, v.c.magnification, 0};
    round_texts_into_fields(s.params);
    if (!runs_deep_engine(s.params)) {
      std::fprintf(stderr, "%s is not past the ceiling\n", v.name.c_str());
      return 2;
    }
    derive_deep_view(s.params, s.deep_picture, s.view);
    const std::vector<int> order = row_order(v.c.height);

    Timing reference_t;
    Timing one_t;
    Timing many_t;
    Picture one;
    Picture many;
    for (int r = 0; r < repeat; ++r) {
      const double cpu0 = process_cpu_seconds();
      const auto t0 = std::chrono::steady_clock::now();
      compute_deep_reference(s.deep_picture, s.interaction);
      reference_t.keep_best({seconds_since(t0), process_cpu_seconds() - cpu0});
      const PictureJob job = make_picture_job(s);
      run_pool(workers, job, order, 1, one, one_t);
      run_pool(workers, job, order, threads, many, many_t);
      all_equal = all_equal && same(one, many, v.c.width);
      if (check && r == 0) {
        Picture plain;
        plain.rows.assign(order.size(), RowDecisions{});
        for (std::size_t i = 0; i < order.size(); ++i) {
          decide_row(job, order[i], plain.rows[i]);
          for (int c = 0; c < v.c.width; ++c) plain.total += plain.rows[i].iterations[static_cast<std::size_t>(c)];
        }
        all_equal = all_equal && same(plain, one, v.c.width);
      }
    }
    const double share = reference_t.wall / (reference_t.wall + many_t.wall);
    std::printf("| %s | %d | %zu | %.4f | %.3f | %.3f | %.3f | %.2f | %.2f %% | %.0f |\n", v.name.c_str(),
                s.view.iteration_limit, s.deep_picture.orbit.point.size(), reference_t.wall, one_t.wall, one_t.cpu,
                many_t.wall, one_t.wall / many_t.wall, 100.0 * share,
                static_cast<double>(many.total) / many_t.wall / 1e6);
    std::fflush(stdout);
  }
  std::printf("\n%s\n", all_equal ? (check ? "every decision equal: one worker, N workers and the plain loop"
                                           : "every decision equal with one worker and with N")
                                  : "MISMATCH");
  return all_equal ? 0 : 1;
}
