// The window as a person meets it: the status bar in each state, the picture
// window fitted to its picture, clicks mapped to picture pixels in both view
// modes and refused beside the picture, the zoom box's marks over (never in)
// the picture, the default window that appears only when something is drawn
// in it, and the dialog's marks on the values validation changed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/case_rules.hpp"
#include "entry/parameter_dialog.hpp"
#include "entry/validate.hpp"
#include "platform/qt/dialog_view.hpp"
#include "platform/qt/frame_window.hpp"
#include "platform/qt/qt_runtime.hpp"
#include "platform/qt/surface_view.hpp"
#include "qt_runtime_probe.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

constexpr int deadlock_guard_ms = 10000;

bool eventually(const std::function<bool()>& condition, int timeout_ms = deadlock_guard_ms) {
  return QTest::qWaitFor(condition, timeout_ms);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = std::make_unique<QtRuntime>(QSize(1024, 768));
    install_runtime(rt.get());
    rt->frame()->resize(1200, 900);
    rt->frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rt->frame()));
  }
  void TearDown() override {
    rt.reset();
    install_runtime(nullptr);
  }

  QtRuntimeProbe probe() const { return QtRuntimeProbe(*rt); }

  // The picture window holding a w x h picture of many colours.
  void open_picture(int w, int h) {
    gw_open_window(picture_unit, "picture");
    gw_set_picture_extent(picture_unit, w, h);
    std::vector<uint8_t> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<uint8_t>(1 + (x / 3 + y / 5) % 234);
      gw_put_row(y, row.data(), w);
    }
    settle();
  }
  void settle() {
    probe().present_now();
    QCoreApplication::processEvents();
  }
  SurfaceView* picture_view() const { return probe().view(picture_unit); }
  void choose_fit(bool fit) {
    probe().menu_action(3, fit ? 1 : 2)->trigger();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QtRuntime> rt;
};

// ---------------------------------------------------------------------------
// The status bar

StatusReport computing_report() {
  StatusReport r;
  r.phase = StatusPhase::computing;
  r.picture.width = 800;
  r.picture.height = 600;
  r.picture.rows_total = 600;
  r.picture.rows_done = 300;
  r.picture.iterations = 600'000'000;
  r.picture.updated = StatusClock::now();
  r.picture.started = r.picture.updated - std::chrono::seconds(4);
  return r;
}

StatusReport complete_report() {
  StatusReport r = computing_report();
  r.phase = StatusPhase::complete;
  r.picture.rows_done = 600;
  r.picture.iterations = 6'701'231;
  r.picture.seconds = 0.27f;
  return r;
}

StatusReport zoom_box_report(int32_t box_width) {
  StatusReport r = complete_report();
  r.phase = StatusPhase::zoom_box;
  ZoomBoxReport& b = r.box;
  b.center_column = 230;
  b.center_row = 180;
  b.width = box_width;
  b.height = box_width * 3 / 4;
  b.factor = 800.0 / box_width;
  b.next_center_x = -1.25;
  b.next_center_y = 0.375;
  b.next_pixel_spacing = 1e-4;
  b.next_magnification = static_cast<float>(0.9 * b.factor);
  b.right = std::min(b.center_column - box_width / 2 + box_width, 799);
  b.left = b.right - box_width;
  b.bottom = std::min(b.center_row - b.height / 2 + b.height, 599);
  b.top = b.bottom - b.height;
  return r;
}

TEST_F(WindowTest, StatusBarTellsEachStateAndPaused) {
  EXPECT_EQ(probe().status_text(), "") << "nothing to tell while the dialog is up";

  rt->report_status(computing_report());
  const QString computing = probe().status_text();
  EXPECT_TRUE(computing.startsWith(QString::fromUtf8("Computing: 300 of 600 rows (50 %) \u00b7 0:0"))) << computing.toStdString();
  EXPECT_TRUE(computing.contains(QString::fromUtf8("\u00b7 about 0:04 left \u00b7 150 M iterations/s")))
      << computing.toStdString();

  // Later rows of the same picture reach the bar within a refresh.
  StatusReport later = computing_report();
  later.picture.rows_done = 450;
  rt->report_status(later);
  EXPECT_TRUE(eventually([&] { return probe().status_text().startsWith("Computing: 450 of 600 rows (75 %)"); }));

  const StatusReport complete = complete_report();
  rt->report_status(complete);
  EXPECT_EQ(probe().status_text().toStdString(), status_text(complete, StatusClock::now()));
  EXPECT_TRUE(probe().status_text().startsWith("Done: 6,701,231 iterations in 0.27 s"));

  const StatusReport box = zoom_box_report(80);
  rt->report_status(box);
  EXPECT_EQ(probe().status_text().toStdString(),
            "Zoom box at (-1.25000, 0.37500) \u00b7 next magnification 9 (\u00d710.00) \u00b7 "
            "State \u25b8 New Case or Exit to compute it");
  // The box is resized: the bar follows.
  rt->report_status(zoom_box_report(1600));
  EXPECT_TRUE(eventually([&] { return probe().status_text().contains(QString::fromUtf8("(zoom out \u00d72.00)")); }));

  rt->set_paused(true);
  EXPECT_TRUE(eventually([&] { return probe().status_text() == "Paused"; }));
  rt->set_paused(false);
  EXPECT_TRUE(eventually([&] { return probe().status_text().startsWith("Zoom box at"); }));

  rt->report_status(StatusReport{});
  EXPECT_EQ(probe().status_text(), "");
}

TEST_F(WindowTest, StatusBarFollowsAProgramComputingRows) {
  // As the render loop reports: once per row, from the logic thread.
  std::atomic<bool> release{false};
  rt->start_program(
      [&] {
        StatusReport r = computing_report();
        r.picture.started = StatusClock::now();
        for (int row = 1; row <= 600; ++row) {
          r.picture.rows_done = row;
          r.picture.updated = StatusClock::now();
          gw_report_status(r);
        }
        while (!release.load()) gw_sleep(5);
      },
      {});
  EXPECT_TRUE(eventually([&] { return probe().status_text().startsWith("Computing: 600 of 600 rows (100 %)"); }));
  release.store(true);
  EXPECT_TRUE(eventually([&] { return !rt->program_running(); }));
}

// ---------------------------------------------------------------------------
// The picture window

TEST_F(WindowTest, PictureWindowIsAsLargeAsItsPictureWithoutScrollBars) {
  open_picture(400, 300);
  SurfaceView* view = picture_view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->picture_size(), QSize(400, 300)) << "nothing of the screen-sized window beyond the picture";
  EXPECT_EQ(view->size(), QSize(400, 300));
  auto* scroll = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
  // The picture is shown pixel for pixel, on the screen (painted straight
  // from its colour indices) as in a grab of the view.
  const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage screen = rt->frame()->screen()->grabWindow(rt->frame()->winId()).toImage();
  for (const QPoint p : {QPoint(0, 0), QPoint(123, 45), QPoint(399, 299)}) {
    const QRgb picture = probe().shown_pixel(picture_unit, p.x(), p.y());
    EXPECT_EQ(grabbed.pixel(p), picture);
    EXPECT_EQ(screen.pixel(view->mapTo(rt->frame(), p)), picture);
  }
  // A new palette reaches the screen with the next frame.
  std::vector<uint32_t> palette(256, 0x0000FF);
  gw_remap_palette(palette.data(), 256);
  settle();
  EXPECT_TRUE(eventually([&] {
    const QImage now = rt->frame()->screen()->grabWindow(rt->frame()->winId()).toImage();
    return now.pixel(view->mapTo(rt->frame(), QPoint(123, 45))) == qRgb(255, 0, 0);
  }));
}

TEST_F(WindowTest, APictureLargerThanTheFrameIsShrunkToFitUnlessShownAtActualSize) {
  rt->frame()->resize(700, 560);
  QCoreApplication::processEvents();
  open_picture(1024, 768);
  SurfaceView* view = picture_view();
  ASSERT_NE(view, nullptr);
  const QSize room = rt->frame()->findChild<QMdiArea*>()->viewport()->size();
  QMdiSubWindow* window = probe().subwindow(picture_unit);
  EXPECT_LE(window->width(), room.width());
  EXPECT_LE(window->height(), room.height());
  EXPECT_LT(view->placement().scale, 1.0);
  EXPECT_NEAR(static_cast<double>(view->width()) / view->height(), 1024.0 / 768.0, 0.02) << "its shape kept";

  choose_fit(false);
  EXPECT_EQ(view->size(), QSize(1024, 768));
  EXPECT_EQ(view->placement().scale, 1.0);
}

// Clicks in picture pixels: where a press lands on the screen, in each view
// mode, and what the program's routine hears.
struct ClickCase {
  const char* name;
  bool fit;
  QSize view;        // the view's size on the screen
  QPoint at;         // where the press lands in the view
  bool heard;
  QPoint pixel;      // what the routine gets
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickMapping : public WindowTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickMapping, PressesOnThePictureReachTheRoutineInPicturePixels) {
  const ClickCase& c = GetParam();
  open_picture(400, 300);
  std::vector<QPoint> heard;
  gw_register_mouse(picture_unit, mouse_left_down, [&](int, int, int, int x, int y) { heard.emplace_back(x, y); });
  choose_fit(c.fit);
  SurfaceView* view = picture_view();
  if (c.fit) {
    // The window made as large as the case needs around the view.
    QMdiSubWindow* window = probe().subwindow(picture_unit);
    window->resize(window->size() - view->size() + c.view);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(view->size(), c.view);
  QTest::mousePress(view, Qt::LeftButton, {}, c.at);
  QTest::mouseRelease(view, Qt::LeftButton, {}, c.at);
  QCoreApplication::processEvents();
  if (!c.heard) {
    EXPECT_TRUE(heard.empty());
    return;
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickMapping,
    ::testing::Values(
        ClickCase{"actual_size", false, {400, 300}, {123, 45}, true, {123, 45}},
        ClickCase{"actual_size_last_pixel", false, {400, 300}, {399, 299}, true, {399, 299}},
        // 200 x 200: half size, centred with 25 rows above and below.
        ClickCase{"fit_shrunk", true, {200, 200}, {100, 75}, true, {200, 100}},
        ClickCase{"fit_shrunk_top_left", true, {200, 200}, {0, 25}, true, {0, 0}},
        ClickCase{"fit_shrunk_above_the_picture", true, {200, 200}, {100, 24}, false, {}},
        ClickCase{"fit_shrunk_below_the_picture", true, {200, 200}, {100, 175}, false, {}},
        // 800 x 700: twice the size, 50 rows above and below.
        ClickCase{"fit_enlarged", true, {800, 700}, {101, 151}, true, {50, 50}},
        ClickCase{"fit_enlarged_beside_the_picture", true, {800, 700}, {400, 40}, false, {}}),
    test::ParamName());

TEST_F(WindowTest, AtActualSizeTheAreaBesideThePictureIsNotThePicture) {
  open_picture(400, 300);
  choose_fit(false);
  std::vector<QPoint> heard;
  gw_register_mouse(picture_unit, mouse_left_down, [&](int, int, int, int x, int y) { heard.emplace_back(x, y); });
  QMdiSubWindow* window = probe().subwindow(picture_unit);
  window->resize(window->size() + QSize(200, 200));
  QCoreApplication::processEvents();
  SurfaceView* view = picture_view();
  EXPECT_EQ(view->size(), QSize(400, 300));
  auto* scroll = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  // A press on the viewport beside the view.
  const QPoint beside = view->mapTo(scroll->viewport(), QPoint(410, 150));
  QTest::mousePress(scroll->viewport(), Qt::LeftButton, {}, beside);
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.empty());
}

TEST_F(WindowTest, ADragThatLeavesThePictureIsStillHeardAsItComes) {
  // The right button sizes the zoom box by how far the pointer is from the
  // centre; a box wider than the picture needs the pointer beyond it.
  open_picture(400, 300);
  std::vector<std::pair<int, QPoint>> heard;
  const MouseRoutine record = [&](int, int event, int, int x, int y) { heard.emplace_back(event, QPoint(x, y)); };
  for (MouseEvent e : {mouse_right_down, mouse_right_up, mouse_move}) gw_register_mouse(picture_unit, e, record);
  SurfaceView* view = picture_view();
  QTest::mousePress(view, Qt::RightButton, {}, QPoint(390, 150));
  QMouseEvent move(QEvent::MouseMove, QPointF(430, 150), view->mapToGlobal(QPointF(430, 150)), Qt::NoButton,
                   Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(430, 150));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1], std::make_pair(static_cast<int>(mouse_move), QPoint(430, 150)));
  EXPECT_EQ(heard[2], std::make_pair(static_cast<int>(mouse_right_up), QPoint(430, 150)));
}

// ---------------------------------------------------------------------------
// The zoom box's marks

StatusReport box_on_picture(int left, int top, int right, int bottom) {
  StatusReport r;
  r.phase = StatusPhase::zoom_box;
  r.box.left = left;
  r.box.top = top;
  r.box.right = right;
  r.box.bottom = bottom;
  r.box.width = right - left;
  r.box.height = bottom - top;
  r.box.center_column = (left + right) / 2;
  r.box.center_row = (top + bottom) / 2;
  r.box.factor = 400.0 / r.box.width;
  return r;
}

bool black_or_white(QRgb c) { return (c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF; }

TEST_F(WindowTest, ZoomBoxMarksFrameTheDrawnBoxOnTheScreenButNotInThePicture) {
  open_picture(400, 300);
  SurfaceView* view = picture_view();
  ASSERT_EQ(view->placement().scale, 1.0);
  // The box the program drew in exclusive-or, and its report.
  gw_set_color(235);
  gw_set_write_mode(write_xor);
  gw_rectangle(rectangle_outline, 150, 100, 230, 160);
  rt->report_status(box_on_picture(150, 100, 230, 160));
  settle();

  const QImage screen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto picture = [&](int x, int y) { return probe().shown_pixel(picture_unit, x, y); };
  int outside = 0, inside = 0, line_as_drawn = 0, counted = 0;
  for (int y = 100; y <= 160; ++y, ++counted) {
    outside += black_or_white(screen.pixel(149, y));
    inside += black_or_white(screen.pixel(151, y));
    line_as_drawn += screen.pixel(150, y) == picture(150, y);
  }
  EXPECT_EQ(outside, counted) << "a dashed black and white line just outside the box";
  EXPECT_EQ(inside, counted - 2) << "and one just inside (but for its corners' rows)";
  EXPECT_EQ(line_as_drawn, counted) << "the box drawn into the picture shows between them";
  EXPECT_EQ(screen.pixel(20, 20), picture(20, 20));
  EXPECT_EQ(screen.pixel(190, 130), picture(190, 130)) << "the inside of the box is the picture";
  // The picture itself holds the exclusive-or box only.
  EXPECT_EQ(probe().pixel(picture_unit, 149, 130), 1 + (149 / 3 + 130 / 5) % 234);

  // The box goes: so do its marks.
  rt->report_status(StatusReport{});
  settle();
  const QImage after = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(after.pixel(149, 130), picture(149, 130));
}

TEST_F(WindowTest, AZoomOutIsShownAsAMapOfTheNextViewInTheFarCorner) {
  open_picture(400, 300);
  SurfaceView* view = picture_view();
  // A box twice as wide as the picture around pixel (100, 80): drawn from
  // the right and bottom edges, reaching beyond the left and top ones.
  StatusReport r = box_on_picture(-401, -301, 399, 299);
  r.box.center_column = 100;
  r.box.center_row = 80;
  r.box.factor = 0.5;
  rt->report_status(r);
  settle();
  const QImage screen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int changed_far = 0, changed_near = 0;
  for (int y = 200; y < 290; ++y)
    for (int x = 300; x < 390; ++x) changed_far += screen.pixel(x, y) != probe().shown_pixel(picture_unit, x, y);
  for (int y = 10; y < 100; ++y)
    for (int x = 10; x < 100; ++x) changed_near += screen.pixel(x, y) != probe().shown_pixel(picture_unit, x, y);
  EXPECT_GT(changed_far, 90 * 90 / 2) << "the map lies in the corner away from the box's centre";
  EXPECT_EQ(changed_near, 0);
}

// ---------------------------------------------------------------------------
// The default window

TEST_F(WindowTest, DefaultWindowAppearsOnlyOnceSomethingIsDrawnInIt) {
  WindowConfig config;
  config.title = "ZenoPlot HELP";
  ASSERT_TRUE(gw_configure_window(config));
  settle();
  QMdiSubWindow* window = probe().subwindow(default_unit);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->isVisible()) << "no empty window at start-up";

  gw_set_background_rgb(0xA0A0A0);
  gw_clear_screen();
  settle();
  EXPECT_FALSE(window->isVisible()) << "a background alone is nothing to show";

  gw_set_color(0);
  gw_move_to(10, 10);
  gw_out_text("STRIKE ANY KEY TO CONTINUE");
  settle();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(rt->frame()->findChild<QMdiArea*>()->activeSubWindow(), window);
  EXPECT_TRUE(eventually([&] { return probe().view(default_unit)->hasFocus(); }))
      << "the keyboard goes to the help page, which waits for a key";

  // Configured anew (the next case's size), it is empty again and goes.
  config.x_pixels = 800;
  config.y_pixels = 600;
  ASSERT_TRUE(gw_configure_window(config));
  settle();
  EXPECT_FALSE(window->isVisible());
}

// ---------------------------------------------------------------------------
// The dialog after a clamp

TEST_F(WindowTest, DialogMarksTheValuesValidationChangedAndTheirNotesSayWhy) {
  CaseParameters params;
  CaseLoopState loop;
  std::string status;
  Dialog dialog;
  fill_parameter_dialog(dialog, params, "", status);
  dlg_set(dialog, ctl::center_x, "abc");
  dlg_set(dialog, ctl::magnification, "2e13");
  validate_parameters(dialog, params, loop);
  ASSERT_TRUE(loop.recheck);

  fill_parameter_dialog(dialog, params, recheck_marker, status);
  Dialog unmarked = dialog;
  mark_changed_fields(dialog, loop.field_notes);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i)
    EXPECT_EQ(dialog.controls[i].text, unmarked.controls[i].text) << "the marks change no text";

  rt->start_program([&] { dlg_modal(dialog); }, {});
  DialogView* view = nullptr;
  ASSERT_TRUE(eventually([&] { return (view = rt->frame()->findChild<DialogView*>()) != nullptr && view->isVisible(); }));
  EXPECT_TRUE(view->marked(ctl::magnification));
  EXPECT_TRUE(view->note(ctl::magnification).contains(QString::fromUtf8("\u201c2e13\u201d")));
  EXPECT_TRUE(view->note(ctl::magnification).contains("1.407375E+13"));
  EXPECT_EQ(view->control(ctl::magnification)->toolTip(), view->note(ctl::magnification));
  EXPECT_TRUE(view->marked(ctl::center_x));
  EXPECT_TRUE(view->note(ctl::center_x).contains(QString::fromUtf8("\u201cabc\u201d is not a number")));
  for (int id : {ctl::center_y, ctl::directory, ctl::border_width, ctl::angle, ctl::resolution_list})
    EXPECT_FALSE(view->marked(id)) << id;
  EXPECT_EQ(static_cast<QLineEdit*>(view->control(ctl::magnification))->text(), "1.407375E+13");
  EXPECT_EQ(view->control(ctl::message)->property("text").toString(), "*** RE-CHECK PARAMETERS ***");

  // Typing over a marked value takes its mark away.
  QTest::keyClicks(view->control(ctl::magnification), "0");
  EXPECT_FALSE(view->marked(ctl::magnification));
  EXPECT_TRUE(view->marked(ctl::center_x));

  QTest::mouseClick(view->control(ctl::exit), Qt::LeftButton);
  EXPECT_TRUE(eventually([&] { return !rt->program_running(); }));
}

// The ceiling the dialog proposed after a clamp, confirmed with OK through
// the window unchanged, passes: no second re-check, no mark, the ceiling kept.
TEST_F(WindowTest, TheProposedCeilingConfirmedWithOkPasses) {
  CaseParameters params;
  CaseLoopState loop;
  std::string status;
  Dialog dialog;
  fill_parameter_dialog(dialog, params, "", status);
  dlg_set(dialog, ctl::magnification, "2e13");
  validate_parameters(dialog, params, loop);
  ASSERT_TRUE(loop.recheck);
  const float ceiling = params.magnification;

  fill_parameter_dialog(dialog, params, recheck_marker, status);
  mark_changed_fields(dialog, loop.field_notes);
  rt->start_program(
      [&] {
        dlg_modal(dialog);
        validate_parameters(dialog, params, loop);
      },
      {});
  DialogView* view = nullptr;
  ASSERT_TRUE(eventually([&] { return (view = rt->frame()->findChild<DialogView*>()) != nullptr && view->isVisible(); }));
  EXPECT_EQ(static_cast<QLineEdit*>(view->control(ctl::magnification))->text(), "1.407375E+13");
  QTest::mouseClick(view->control(ctl::ok), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return !rt->program_running(); }));

  EXPECT_FALSE(loop.recheck);
  EXPECT_TRUE(loop.field_notes.empty());
  EXPECT_EQ(params.magnification, ceiling);
}

// Help > About works while the dialog is up; the State menu does not.
TEST_F(WindowTest, HelpStaysReachableWhileTheDialogIsUp) {
  Dialog dialog;
  std::string status;
  fill_parameter_dialog(dialog, CaseParameters{}, "", status);
  rt->start_program([&] { dlg_modal(dialog); }, {});
  DialogView* view = nullptr;
  ASSERT_TRUE(eventually([&] { return (view = rt->frame()->findChild<DialogView*>()) != nullptr && view->isVisible(); }));
  FrameWindow& frame = rt->frame_window();
  EXPECT_TRUE(frame.menu(FrameMenu::help)->isEnabled());
  EXPECT_TRUE(frame.menu(FrameMenu::file)->isEnabled());
  EXPECT_FALSE(frame.menu(FrameMenu::state)->isEnabled());
  EXPECT_FALSE(frame.area()->isEnabled());
  QTest::mouseClick(view->control(ctl::exit), Qt::LeftButton);
  EXPECT_TRUE(eventually([&] { return !rt->program_running(); }));
}

// Items of the window's own that later features add to the frame's menus:
// kept together, apart from the runtime's items, and the runtime's items
// keep their places (File > Exit last, View's two modes first, the Window
// menu's list of windows last).
TEST_F(WindowTest, ItemsAddedToTheFrameMenusStayTogetherBesideTheRuntimesOwn) {
  FrameWindow& frame = rt->frame_window();
  const auto texts = [&](FrameMenu m) {
    QStringList t;
    for (QAction* a : frame.menu(m)->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
  };
  frame.add_item(FrameMenu::file, new QAction("Open View..."));
  frame.add_item(FrameMenu::file, new QAction("Export PNG..."));
  frame.add_item(FrameMenu::view, new QAction("Back"));
  frame.add_item(FrameMenu::window, new QAction("Arrange"));
  frame.add_item(FrameMenu::state, new QAction("refused"));
  EXPECT_EQ(texts(FrameMenu::file), QStringList({"Open View...", "Export PNG...", "-", "E&xit"}));
  EXPECT_EQ(texts(FrameMenu::view), QStringList({"&Fit to Window", "&Actual Size", "-", "Back"}));
  EXPECT_EQ(texts(FrameMenu::window), QStringList({"&Cascade", "&Tile", "-", "Arrange", "-"}));
  EXPECT_EQ(texts(FrameMenu::state), QStringList({"&Pause"})) << "the State menu is the program's";
  EXPECT_TRUE(frame.fit_action()->isChecked()) << "pictures are fitted unless Actual Size is chosen";
}

}  // namespace
}  // namespace zeno
