// The status bar over a deep picture, as the program's own render loop and
// zoom box report it from the logic thread: the depth while the picture is
// computed and once it is done, and the next view's depth while the zoom
// box is up with deep zoom on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/session.hpp"
#include "driver/test_support.hpp"
#include "interaction/zoom_box.hpp"
#include "platform/qt/qt_runtime.hpp"
#include "qt_runtime_probe.hpp"

namespace zeno {
namespace {

constexpr int deadlock_guard_ms = 20000;

bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, deadlock_guard_ms); }

// Holds the logic thread until the test has seen what it waits for.
void hold_until(const std::atomic<bool>& go) {
  while (!go.load()) gw_sleep(5);
}

TEST(DeepStatusBar, ShowsTheDepthWhileComputingWhenDoneAndTheNextOneInTheZoomBox) {
  test::TempDir dir;
  test::CurrentDirectory cd(dir.path());
  auto rt = std::make_unique<QtRuntime>(QSize(1024, 768));
  install_runtime(rt.get());
  rt->frame()->resize(1200, 900);
  rt->frame()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rt->frame()));
  const QtRuntimeProbe probe(*rt);
  const auto status = [&] { return probe.status_text().toStdString(); };

  // Near c = i at 10^30, 160 x 120.
  Session s;
  set_picture_size(s.params, 160, 120);
  set_magnification_ceiling(s.params);
  s.params.deep.enabled = true;
  s.params.deep.center_x = "1.23456789e-31";
  s.params.deep.center_y = "1." + std::string(30, '0') + "0987654321";
  s.params.deep.magnification = "1e30";
  round_texts_into_fields(s.params);
  s.threads = 2;

  std::atomic<bool> computing_seen{false}, done_seen{false};
  std::atomic<bool> deep_picture{false}, complete{false};
  s.on_row_done = [&](int done, int) {
    if (done == 60) hold_until(computing_seen);
  };
  rt->start_program(
      [&] {
        compute_picture(s);
        deep_picture.store(s.deep_picture.active);
        complete.store(s.loop.picture_complete);
        hold_until(done_seen);
        // The zoom box with deep zoom on, at its default width (a tenth of
        // the picture): ten times closer.
        s.interaction.deep_zoom.store(true);
        zoom_box(s);
        close_program_files(s);
      },
      {});

  const std::string depth = " \u00b7 deep, magnification 1 \u00d7 10^30";
  EXPECT_TRUE(eventually([&] { return status().find("Computing: 60 of 120 rows (50 %)" + depth) == 0; }))
      << status();
  computing_seen.store(true);

  EXPECT_TRUE(eventually([&] { return status().find("Done: ") == 0; })) << status();
  EXPECT_NE(status().find(" iterations in "), std::string::npos) << status();
  EXPECT_NE(status().find(depth + " \u00b7 click the picture"), std::string::npos) << status();
  EXPECT_TRUE(deep_picture.load());
  EXPECT_TRUE(complete.load());
  done_seen.store(true);

  EXPECT_TRUE(eventually([&] {
    return status() == "Deep zoom box \u00b7 next magnification 1 \u00d7 10^31 (\u00d710.00) \u00b7 "
                       "State \u25b8 New Case or Exit to compute it";
  })) << status();
  s.interaction.new_case_requested.store(true);
  EXPECT_TRUE(eventually([&] { return !rt->program_running(); }));
  EXPECT_EQ(status(), "");  // the case is over
  EXPECT_EQ(depth_text(s.params.deep.magnification), "1 \u00d7 10^31") << s.params.deep.magnification;

  rt.reset();
  install_runtime(nullptr);
}

}  // namespace
}  // namespace zeno
