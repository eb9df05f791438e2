// Deep pictures are the same whatever the number of threads: rows decided
// on 1, 2 or 3 threads give the decisions of the plain loop, pixel for
// pixel.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "deep/deep_support.hpp"
#include "engine/deep/deep_pixel.hpp"
#include "engine/fpu.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// One decided picture, row-major: the decision for (column, row) sits at row * width + column;
// same() compares only the pixel vectors.
struct Picture {
  std::vector<PixelDecision> pixel;
  int32_t width = 0;
};

// Two pictures match when their sizes match and every pixel has the same index and iteration
// count; no other field of PixelDecision is compared.
bool same(const Picture& a, const Picture& b) {
  if (a.pixel.size() != b.pixel.size()) return false;
  for (size_t i = 0; i < a.pixel.size(); ++i) {
    if (a.pixel[i].index != b.pixel[i].index || a.pixel[i].iterations != b.pixel[i].iterations) return false;
  }
  return true;
}

class DeepThreads : public ::testing::TestWithParam<int> {
 protected:
  // Runs once for the whole suite, so every thread count is checked against one reference orbit
  // and one plain picture. The orbit and the rule must be ready before the plain loop uses them.
  static void SetUpTestSuite() {
    c_ = new DeepCase(deep_test::on_minibrot(100, 48, 36));
    view_ = new DeepView(make_deep_view(*c_));
    orbit_ = new ReferenceOrbit;
    compute_reference(*view_, limit, *orbit_);
    rule_.iteration_limit = limit;
    rule_.angle = 0;
    rule_.border_enabled = true;
    rule_.border_iterations = deep_border_iterations(*view_);
    rule_.border_width = 0.5f;
    rule_.spacing = view_->spacing;
    plain_ = new Picture{std::vector<PixelDecision>(static_cast<size_t>(c_->width * c_->height)), c_->width};
    for (int row = 0; row < c_->height; ++row) {
      for (int column = 0; column < c_->width; ++column) {
        plain_->pixel[static_cast<size_t>(row * c_->width + column)] =
            decide_deep_pixel(*orbit_, view_->dc_re[static_cast<size_t>(column)],
                              view_->dc_im[static_cast<size_t>(row)], rule_, angles_);
      }
    }
  }
  // Frees in the reverse order of creation.
  static void TearDownTestSuite() {
    delete plain_;
    delete orbit_;
    delete view_;
    delete c_;
  }

  // Rows dealt out in turn to `threads` threads.
  static Picture on_threads(int threads) {
    // Each worker writes only its own rows, each row being width decisions starting at row *
    // width, so the shared vector is never written twice at one place.
    Picture p{std::vector<PixelDecision>(static_cast<size_t>(c_->width * c_->height)), c_->width};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // Rows are dealt in turn: with 3 threads and 36 rows, thread 0 takes 0, 3, …, 33, thread 1
      // takes 1, 4, …, 34 and thread 2 takes 2, 5, …, 35.
      workers.emplace_back([t, threads, &p] {
        // Called in every new worker before any deep arithmetic, since the setting is per thread.
        ensure_extended_precision();
        for (int row = t; row < c_->height; row += threads) {
          decide_deep_pixels(*orbit_, view_->dc_re.data(), view_->dc_im[static_cast<size_t>(row)], c_->width, rule_,
                             angles_, &p.pixel[static_cast<size_t>(row * c_->width)]);
        }
      });
    }
    // Joined before returning, so the picture is whole when compared.
    for (std::thread& w : workers) w.join();
    return p;
  }

  static constexpr int32_t limit = 30000;
  static inline DeepCase* c_ = nullptr;
  static inline DeepView* view_ = nullptr;
  static inline ReferenceOrbit* orbit_ = nullptr;
  static inline DeepRule rule_;
  static inline AngleTable angles_;
  static inline Picture* plain_ = nullptr;
};

TEST_P(DeepThreads, SamePictureAsThePlainLoop) {
  // The picture must match for 1, 2 and 3 threads, and must hold more than 10 interior pixels
  // (count at the limit) and more than 10 pixels of index 235.
  const Picture p = on_threads(GetParam());
  EXPECT_TRUE(same(p, *plain_));
  // The picture is worth comparing: interior, border and shaded pixels.
  int interior = 0;
  int border = 0;
  for (const PixelDecision& d : p.pixel) {
    interior += d.iterations == static_cast<uint32_t>(limit);
    border += d.index == 235;
  }
  EXPECT_GT(interior, 10);
  EXPECT_GT(border, 10);
}

INSTANTIATE_TEST_SUITE_P(Threads, DeepThreads, ::testing::Values(1, 2, 3),
                         test::ParamNameBy{[](int threads) { return std::to_string(threads) + " threads"; }});

}  // namespace
}  // namespace zeno
