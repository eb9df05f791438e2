// The Qt window runtime: drawing into palette-indexed windows, palettes,
// mouse and menu routines, dialogs run from the logic thread, Pause, and the
// end of the program from every state it can wait in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog.hpp"
#include "platform/qt/dialog_view.hpp"
#include "platform/qt/qt_runtime.hpp"
#include "platform/qt/surface_view.hpp"
#include "qt_runtime_probe.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// Generous: a guard against hanging, not a speed requirement.
constexpr int deadlock_guard_ms = 10000;

// qWaitFor keeps the event loop running while it polls, so work queued by the logic thread is
// delivered during the wait. false means the deadline passed.
bool eventually(const std::function<bool()>& condition, int timeout_ms = deadlock_guard_ms) {
  return QTest::qWaitFor(condition, timeout_ms);
}

// The screen size each runtime is made with. The picture window opens at this size, and Copy's
// clipboard image has it too.
constexpr QSize test_screen(1024, 768);

class QtRuntimeTest : public ::testing::Test {
 protected:
  // install_runtime sends the global gw_ and dlg_ calls to this runtime. The frame is exposed
  // before any test starts, so views exist and can be painted, clicked and made active.
  void SetUp() override {
    rt = std::make_unique<QtRuntime>(test_screen);
    install_runtime(rt.get());
    rt->frame()->resize(1200, 900);
    rt->frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rt->frame()));
  }
  void TearDown() override {
    rt.reset();  // ends and joins a program still running
    install_runtime(nullptr);
  }

  // Opens the picture window, 256 colours, and fills it with a pattern of
  // indices.
  void open_picture_with_pattern() {
    // Opening the picture window makes it the active unit, so the calls that follow draw into it.
    gw_open_window(picture_unit, "picture");
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Index (x * 7 + y * 3) % 256: (1, 0) is 7, (0, 1) is 3 and (1, 1) is 10, the entries the
        // palette test changes.
        gw_set_color((x * 7 + y * 3) % 256);
        gw_set_pixel(x, y);
      }
  }

  // Reads row by row over the inclusive bounds (right and bottom of a QRect are left + width - 1
  // and top + height - 1), so a 64 x 64 area gives 4096 values.
  std::vector<int> indices(int unit, QRect area) const {
    std::vector<int> v;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) v.push_back(probe().pixel(unit, x, y));
    return v;
  }
  std::vector<QRgb> shown(int unit, QRect area) const {
    std::vector<QRgb> v;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) v.push_back(probe().shown_pixel(unit, x, y));
    return v;
  }

  // Built on each use; it holds only a reference to rt, so this costs nothing.
  QtRuntimeProbe probe() const { return QtRuntimeProbe(*rt); }

  std::unique_ptr<QtRuntime> rt;
};

// ---------------------------------------------------------------------------
// Drawing

struct XorFigure {
  const char* name;
  // Draws the figure once with the current colour and write mode.
  std::function<void()> draw;
};

class XorTwice : public QtRuntimeTest, public ::testing::WithParamInterface<XorFigure> {};

TEST_P(XorTwice, RestoresEveryPixelAndWhatIsShown) {
  open_picture_with_pattern();
  const QRect area(0, 0, 64, 64);
  probe().present_now();
  const auto before = indices(picture_unit, area);
  const auto shown_before = shown(picture_unit, area);

  // The mode is set after the pattern, so the pattern itself was drawn normally.
  gw_set_write_mode(write_xor);
  gw_set_color(0xA5);
  GetParam().draw();
  probe().present_now();
  // Without this check, a figure that drew nothing would pass the restore check for free.
  EXPECT_NE(indices(picture_unit, area), before) << "the figure drew nothing";
  EXPECT_NE(shown(picture_unit, area), shown_before);

  GetParam().draw();
  probe().present_now();
  // XOR-ing the same figure again must give back every index and every shown colour, which holds
  // only if each pixel was touched an even number of times in all.
  EXPECT_EQ(indices(picture_unit, area), before);
  EXPECT_EQ(shown(picture_unit, area), shown_before);
}

void PrintTo(const XorFigure& f, std::ostream* os) { *os << f.name; }

// The reversed, one-row, one-column, one-pixel and clipped rectangles are degenerate cases. A
// pixel touched twice within one draw would cancel out and leave nothing drawn, which the first
// check catches.
INSTANTIATE_TEST_SUITE_P(
    Figures, XorTwice,
    ::testing::Values(
        XorFigure{"rectangle", [] { gw_rectangle(rectangle_outline, 10, 12, 40, 30); }},
        XorFigure{"rectangle_reversed_corners", [] { gw_rectangle(rectangle_outline, 40, 30, 10, 12); }},
        XorFigure{"rectangle_one_row", [] { gw_rectangle(rectangle_outline, 5, 20, 50, 20); }},
        XorFigure{"rectangle_one_column", [] { gw_rectangle(rectangle_outline, 20, 5, 20, 50); }},
        XorFigure{"rectangle_one_pixel", [] { gw_rectangle(rectangle_outline, 33, 33, 33, 33); }},
        XorFigure{"rectangle_past_the_edges", [] { gw_rectangle(rectangle_outline, -20, -5, 30, 2000); }},
        XorFigure{"lines", [] {
                    gw_move_to(0, 0);
                    gw_line_to(63, 40);
                    gw_move_to(0, 63);
                    gw_line_to(63, 0);
                  }},
        XorFigure{"pixel", [] { gw_set_pixel(17, 9); }},
        XorFigure{"row", [] {
                    // Seven indices from x = 0 on row 20, including 0 and 255.
                    static const uint8_t row[] = {1, 2, 3, 200, 255, 0, 17};
                    gw_put_row(20, row, 7);
                  }}),
    test::ParamName());

TEST_F(QtRuntimeTest, RectangleIncludesBothCorners) {
  gw_open_window(picture_unit, "picture");
  gw_set_color(9);
  // Corners (10, 20) and (30, 25), both inclusive.
  gw_rectangle(rectangle_outline, 10, 20, 30, 25);
  for (auto [x, y] : {std::pair{10, 20}, {30, 20}, {10, 25}, {30, 25}, {20, 20}, {10, 22}, {30, 22}})
    EXPECT_EQ(probe().pixel(picture_unit, x, y), 9) << x << "," << y;
  // (20, 22) lies inside the outline and (31, 25) one past its right edge.
  EXPECT_EQ(probe().pixel(picture_unit, 20, 22), 0) << "an outline, not a filled box";
  EXPECT_EQ(probe().pixel(picture_unit, 31, 25), 0);
}

TEST_F(QtRuntimeTest, ExclusiveOrRectangleTouchesEachOutlinePixelOnce) {
  gw_open_window(picture_unit, "picture");
  gw_set_write_mode(write_xor);
  gw_set_color(9);
  gw_rectangle(rectangle_outline, 10, 20, 30, 25);
  // A rectangle with equal corners is one pixel, which must still come out drawn.
  gw_rectangle(rectangle_outline, 50, 50, 50, 50);
  // A corner drawn twice would cancel itself out.
  for (auto [x, y] : {std::pair{10, 20}, {30, 20}, {10, 25}, {30, 25}, {50, 50}})
    EXPECT_EQ(probe().pixel(picture_unit, x, y), 9) << x << "," << y;
}

TEST_F(QtRuntimeTest, PaletteLoadChangesTheShownColoursButNotTheIndices) {
  open_picture_with_pattern();
  probe().present_now();
  const QRect area(0, 0, 64, 64);
  const auto before = indices(picture_unit, area);

  std::vector<uint32_t> palette(256);
  // A palette entry is 0x00BBGGRR, so entry i = i is red at level i.
  for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = static_cast<uint32_t>(i);  // shades of red
  palette[7] = 0x00FF0000;  // blue: red is the low byte
  palette[10] = 0x000000FF;  // red
  gw_remap_palette(palette.data(), 256);
  probe().present_now();

  EXPECT_EQ(indices(picture_unit, area), before);
  // (1, 0) has index 7, (0, 1) index 3 and (1, 1) index 10.
  EXPECT_EQ(probe().pixel(picture_unit, 1, 0), 7);
  EXPECT_EQ(probe().shown_pixel(picture_unit, 1, 0), qRgb(0, 0, 255));
  EXPECT_EQ(probe().shown_pixel(picture_unit, 1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(probe().shown_pixel(picture_unit, 0, 1), qRgb(3, 0, 0));
}

TEST_F(QtRuntimeTest, PaletteLoadIsIgnoredByAWindowOfTwentyColoursOrFewer) {
  // The default window has 16 colours.
  gw_set_color(4);
  gw_set_pixel(3, 3);
  probe().present_now();
  const QRgb before = probe().shown_pixel(default_unit, 3, 3);
  // All white: if the load had been applied, the shown pixel would change.
  std::vector<uint32_t> palette(256, 0x00FFFFFF);
  gw_remap_palette(palette.data(), 256);
  probe().present_now();
  EXPECT_EQ(probe().shown_pixel(default_unit, 3, 3), before);
}

TEST_F(QtRuntimeTest, PaletteLoadsFromTheLogicThreadAllArriveAndTheLastIsShown) {
  open_picture_with_pattern();
  std::atomic<int> loads{0};
  rt->start_program(
      [&] {
        std::vector<uint32_t> palette(256);
        for (int round = 0; round < 100; ++round) {
          // Entry i is (i + round) % 256 in red, so each load differs from the one before.
          for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = static_cast<uint32_t>((i + round) % 256);
          gw_remap_palette(palette.data(), 256);
          ++loads;
        }
      },
      {});
  QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
  ASSERT_TRUE(eventually([&] { return finished.count() == 1; }));
  EXPECT_EQ(loads.load(), 100);
  // The last load: entry i holds i + 99 in red.
  ASSERT_TRUE(eventually([&] { return probe().shown_pixel(picture_unit, 1, 0) == qRgb(7 + 99, 0, 0); }));
}

struct ColorCase {
  // The window drawn into: the default one with 16 colours, or the picture one with 256.
  int unit;
  int requested;
  // The index stored at (5, 5).
  int expected;
};

class SetColorClamps : public QtRuntimeTest, public ::testing::WithParamInterface<ColorCase> {};

// Colours are clamped to 0 .. colours - 1: 16 and 235 become 15 in the default window, 256 and
// 100000 become 255 in the picture window, and any negative becomes 0.
TEST_P(SetColorClamps, ToTheWindowsColours) {
  // Opening the picture window makes it active; otherwise the default window receives the pixel.
  if (GetParam().unit == picture_unit) gw_open_window(picture_unit, "picture");
  gw_set_color(GetParam().requested);
  gw_set_pixel(5, 5);
  EXPECT_EQ(probe().pixel(GetParam().unit, 5, 5), GetParam().expected);
}

void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << (c.unit == picture_unit ? "picture" : "default") << " window colour " << c.requested;
}

INSTANTIATE_TEST_SUITE_P(Cases, SetColorClamps,
                         ::testing::Values(ColorCase{default_unit, -3, 0}, ColorCase{default_unit, 0, 0},
                                           ColorCase{default_unit, 15, 15}, ColorCase{default_unit, 16, 15},
                                           ColorCase{default_unit, 235, 15}, ColorCase{picture_unit, 235, 235},
                                           ColorCase{picture_unit, 255, 255}, ColorCase{picture_unit, 256, 255},
                                           ColorCase{picture_unit, 100000, 255}, ColorCase{picture_unit, -1, 0}),
                         test::ParamName());

TEST_F(QtRuntimeTest, PixelsDrawnOnTheLogicThreadAreShownWithoutBeingAsked) {
  gw_open_window(picture_unit, "picture");
  // Presents once beforehand, so the change seen afterwards can come only from drawing on the
  // logic thread.
  probe().present_now();
  rt->start_program(
      [] {
        gw_set_color(15);
        gw_set_pixel(100, 50);
      },
      {});
  // Nothing calls present_now here; index 15 must reach the screen as white by itself.
  EXPECT_TRUE(eventually([&] { return probe().shown_pixel(picture_unit, 100, 50) == qRgb(255, 255, 255); }));
}

TEST_F(QtRuntimeTest, RowFromTheLogicThreadPaintsEachPixelInItsOwnIndexAndIsShown) {
  gw_open_window(picture_unit, "picture");
  // The colour and position are set on the user-interface thread before the program starts; the
  // row draws at its own y and from x = 0.
  gw_set_color(9);
  gw_move_to(5, 6);
  std::vector<uint8_t> row(300);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 256);
  rt->start_program([&] { gw_put_row(7, row.data(), static_cast<int>(row.size())); }, {});
  QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
  ASSERT_TRUE(eventually([&] { return finished.count() == 1; }));
  // ASSERT stops at the first wrong pixel of the 300; x = 256 on wraps back to index 0.
  for (int x = 0; x < 300; ++x) ASSERT_EQ(probe().pixel(picture_unit, x, 7), x % 256) << x;
  // One past the row's end, and the row above it, stay 0.
  EXPECT_EQ(probe().pixel(picture_unit, 300, 7), 0);
  EXPECT_EQ(probe().pixel(picture_unit, 0, 6), 0);
  // The last grey of the starting palette, shown without being asked.
  EXPECT_TRUE(eventually([&] { return probe().shown_pixel(picture_unit, 255, 7) == qRgb(238, 238, 238); }));
  // The drawing colour and the position are the program's own still.
  gw_set_pixel(1, 1);
  // The row did not change the drawing colour: a plain pixel is still drawn in 9.
  EXPECT_EQ(probe().pixel(picture_unit, 1, 1), 9);
  // gw_move_to returns the previous position, which is still the (5, 6) set before the row.
  const Point at = gw_move_to(0, 0);
  EXPECT_EQ(at.x, 5);
  EXPECT_EQ(at.y, 6);
}

TEST_F(QtRuntimeTest, TextAdvancesByItsWidthAndLeavesTheBackgroundAlone) {
  gw_open_window(picture_unit, "picture");
  gw_set_color(3);
  // A frame of index 3, used below to see that the text is drawn only where its glyphs are.
  gw_rectangle(rectangle_outline, 0, 0, 400, 100);  // a frame of index 3 around the text area
  gw_init_fonts();
  gw_select_font({"Arial", 18, true});
  // Direct colour 0x000000FF is red, stored as 0x10000FF.
  gw_set_color_rgb(0x000000FF);  // red
  gw_move_to(20, 30);
  gw_out_text("STRIKE ANY KEY");
  const Point end = gw_move_to(0, 0);

  // The expected advance comes from a bold font that is shrunk a pixel at a time from 18 until its
  // line height is at most 18, the fitting the runtime is expected to apply to the requested size.
  QFont font;
  font.setFamily("Liberation Sans");
  font.setBold(true);
  int size = 18;
  font.setPixelSize(size);
  while (QFontMetrics(font).height() > 18) font.setPixelSize(--size);
  EXPECT_EQ(end.x, 20 + QFontMetrics(font).horizontalAdvance("STRIKE ANY KEY"));
  // Only x advances; y stays on the starting line.
  EXPECT_EQ(end.y, 30);

  int red = 0;
  // Counts red pixels in the 18 rows below the start, across the text's width; more than 50 means
  // glyphs were drawn in that colour.
  for (int y = 30; y < 48; ++y)
    for (int x = 20; x < end.x; ++x)
      if (probe().pixel(picture_unit, x, y) == (0x1000000 | 0x0000FF)) ++red;
  EXPECT_GT(red, 50) << "the text is drawn in its colour";
  EXPECT_EQ(probe().pixel(picture_unit, 0, 50), 3) << "the frame stays";
  EXPECT_EQ(probe().pixel(picture_unit, 15, 40), 0) << "transparent: the background stays";
  EXPECT_EQ(probe().pixel(picture_unit, end.x + 10, 40), 0);
}

TEST_F(QtRuntimeTest, RgbColoursOfASixteenColourWindowAreItsNearestPaletteEntries) {
  gw_set_background_rgb(0x00FFFF00);  // cyan, red in the low byte
  gw_clear_screen();
  // Clearing fills with the background; the 16-colour window stores the nearest entry, 14, and not
  // a direct colour.
  EXPECT_EQ(probe().pixel(default_unit, 10, 10), 14);
  gw_set_color_rgb(0x000000F0);  // nearly red
  gw_set_pixel(1, 1);
  // The same holds for the drawing colour: 0x0000F0 is stored as index 9.
  EXPECT_EQ(probe().pixel(default_unit, 1, 1), 9);
}

// ---------------------------------------------------------------------------
// Windows

TEST_F(QtRuntimeTest, OpenMakesTheWindowActiveAndScreenSizedAndCloseReturnsToTheDefault) {
  EXPECT_EQ(probe().active_unit(), default_unit);
  EXPECT_EQ(probe().window_size(default_unit), QSize(640, 480));
  EXPECT_EQ(probe().window_colors(default_unit), 16);

  // The title is cut at the embedded NUL and its trailing blanks are removed, as the title check
  // shows.
  gw_open_window(picture_unit, std::string("Mandelbrot Set at (-0.7, 0.1)  ") + '\0' + "junk");
  EXPECT_EQ(probe().active_unit(), picture_unit);
  EXPECT_EQ(probe().window_size(picture_unit), test_screen);
  EXPECT_EQ(probe().window_colors(picture_unit), 256);
  ASSERT_NE(probe().subwindow(picture_unit), nullptr);
  EXPECT_EQ(probe().subwindow(picture_unit)->windowTitle(), "Mandelbrot Set at (-0.7, 0.1)");
  // The new window is also the active one in the MDI area.
  EXPECT_EQ(rt->frame()->findChild<QMdiArea*>()->activeSubWindow(), probe().subwindow(picture_unit));

  gw_close_window(picture_unit);
  EXPECT_EQ(probe().active_unit(), default_unit);
  EXPECT_EQ(probe().subwindow(picture_unit), nullptr);
  // After the close, only the default window's sub-window is left.
  EXPECT_EQ(rt->frame()->findChild<QMdiArea*>()->subWindowList().size(), 1);
}

TEST_F(QtRuntimeTest, CopyPutsTheActiveWindowsPictureOnTheClipboard) {
  gw_open_window(picture_unit, "picture");
  gw_set_color(12);
  gw_set_pixel(7, 3);
  probe().menu_action(2, 1)->trigger();  // Edit > Copy
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), test_screen);
  // The clipboard holds the shown colours at the screen's size, not the stored indices.
  EXPECT_EQ(copied.pixel(7, 3), probe().shown_pixel(picture_unit, 7, 3));
  // (8, 3) was never drawn, so a copy of a blank or uniform image fails here.
  EXPECT_NE(copied.pixel(7, 3), copied.pixel(8, 3));
}

TEST_F(QtRuntimeTest, UserCannotCloseARuntimeWindow) {
  QMdiSubWindow* window = probe().subwindow(default_unit);
  ASSERT_NE(window, nullptr);
  window->close();
  // Gives a close that is carried out later the chance to happen before the checks.
  QTest::qWait(10);
  EXPECT_EQ(probe().subwindow(default_unit), window);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(QtRuntimeTest, ConfigureGrantsWhatTheScreenHolds) {
  WindowConfig c;
  c.x_pixels = 800;
  c.y_pixels = 600;
  c.colors = 236;
  // A title padded the fixed-record way: NUL, then blanks, both dropped in the window title.
  c.title = std::string("ZenoPlot HELP") + '\0' + std::string(66, ' ');
  EXPECT_TRUE(gw_configure_window(c));
  EXPECT_EQ(probe().window_size(default_unit), QSize(800, 600));
  EXPECT_EQ(probe().window_colors(default_unit), 236);
  EXPECT_EQ(probe().subwindow(default_unit)->windowTitle(), "ZenoPlot HELP");
}

struct RefusalCase {
  const char* name;
  int16_t width, height, colors;
  // What the refused call writes back into the record, and what a second call with that record is
  // granted.
  int16_t granted_width, granted_height, granted_colors;
};

class ConfigureRefuses : public QtRuntimeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConfigureRefuses, AndRewritesTheRecordToWhatASecondCallGets) {
  // A screen 700 pixels high, so a 768-pixel height no longer fits.
  probe().set_available_screen(QSize(1024, 700));
  const RefusalCase& k = GetParam();
  WindowConfig c;
  c.x_pixels = k.width;
  c.y_pixels = k.height;
  c.colors = k.colors;
  // Refused, but the record is changed to the nearest values that would be granted.
  EXPECT_FALSE(gw_configure_window(c));
  EXPECT_EQ(c.x_pixels, k.granted_width);
  EXPECT_EQ(c.y_pixels, k.granted_height);
  EXPECT_EQ(c.colors, k.granted_colors);
  EXPECT_EQ(probe().window_size(default_unit), QSize(640, 480)) << "nothing changes on refusal";

  // The rewritten record is accepted as it stands, which shows the refusal suggested values that
  // can actually be granted.
  EXPECT_TRUE(gw_configure_window(c));
  EXPECT_EQ(probe().window_size(default_unit), QSize(k.granted_width, k.granted_height));
  EXPECT_EQ(probe().window_colors(default_unit), k.granted_colors);
}

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Each size is capped at 1024 x 700; colours are held between 2 and 256.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigureRefuses,
                         ::testing::Values(RefusalCase{"too_tall", 1024, 768, 236, 1024, 700, 236},
                                           RefusalCase{"too_wide_and_tall", 1280, 1024, 16, 1024, 700, 16},
                                           RefusalCase{"too_many_colours", 800, 600, 300, 800, 600, 256},
                                           RefusalCase{"too_few_colours", 800, 600, 1, 800, 600, 2}),
                         test::ParamName());

// ---------------------------------------------------------------------------
// Mouse

struct MouseCall {
  int unit, event, x, y;
};

class MouseTest : public QtRuntimeTest {
 protected:
  void SetUp() override {
    // Each mouse test also has the picture window open, so the two units have separate views.
    QtRuntimeTest::SetUp();
    gw_open_window(picture_unit, "picture");
  }
  MouseRoutine recorder() {
    // Records unit, event and position; the third argument of the routine is ignored.
    return [this](int unit, int event, int, int x, int y) { calls.push_back({unit, event, x, y}); };
  }
  void send(int unit, int event, QPoint at) {
    QWidget* view = probe().view(unit);
    switch (event) {
      case mouse_left_down: QTest::mousePress(view, Qt::LeftButton, {}, at); break;
      case mouse_left_up: QTest::mouseRelease(view, Qt::LeftButton, {}, at); break;
      case mouse_right_down: QTest::mousePress(view, Qt::RightButton, {}, at); break;
      case mouse_right_up: QTest::mouseRelease(view, Qt::RightButton, {}, at); break;
      case mouse_move: QTest::mouseMove(view, at); break;
    }
    // Lets anything posted while handling the event run before the caller checks calls.
    QCoreApplication::processEvents();
  }
  std::vector<MouseCall> calls;
};

class MouseEvents : public MouseTest, public ::testing::WithParamInterface<MouseEvent> {};

TEST_P(MouseEvents, ReachTheRoutineOfTheirUnitAndEventUntilUnregistered) {
  const MouseEvent event = GetParam();
  gw_register_mouse(picture_unit, event, recorder());
  send(picture_unit, event, QPoint(30, 40));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].unit, picture_unit);
  EXPECT_EQ(calls[0].event, event);
  EXPECT_EQ(calls[0].x, 30);
  EXPECT_EQ(calls[0].y, 40);

  // Other windows and other events do not reach it.
  send(default_unit, event, QPoint(30, 40));
  for (MouseEvent other : {mouse_left_down, mouse_left_up, mouse_right_down, mouse_right_up, mouse_move})
    if (other != event) send(picture_unit, other, QPoint(31, 41));
  EXPECT_EQ(calls.size(), 1u);

  // After unregistering, the same event is no longer delivered.
  gw_unregister_mouse(picture_unit, event);
  send(picture_unit, event, QPoint(32, 42));
  EXPECT_EQ(calls.size(), 1u);
}

std::string mouse_event_name(int event) {
  switch (event) {
    case mouse_left_down: return "left_down";
    case mouse_left_up: return "left_up";
    case mouse_right_down: return "right_down";
    case mouse_right_up: return "right_up";
    case mouse_move: return "move";
    // Names unknown event numbers too, so a new event still gets a distinct test name.
    default: return "event_" + std::to_string(event);
  }
}

INSTANTIATE_TEST_SUITE_P(Events, MouseEvents,
                         ::testing::Values(mouse_left_down, mouse_left_up, mouse_right_down, mouse_right_up,
                                           mouse_move),
                         test::ParamNameBy{mouse_event_name});

TEST_F(MouseTest, RoutineMayRegisterAndUnregisterFromTheUserInterfaceThread) {
  // As the zoom box's mouse routine does: movement is heard while a button is held.
  MouseRoutine on_mouse;
  // The lambda captures on_mouse by reference, so it can register itself for movement while it
  // runs.
  on_mouse = [&](int unit, int event, int, int x, int y) {
    calls.push_back({unit, event, x, y});
    if (event == mouse_left_down) gw_register_mouse(unit, mouse_move, on_mouse);
    if (event == mouse_left_up) gw_unregister_mouse(unit, mouse_move);
  };
  gw_register_mouse(picture_unit, mouse_left_down, on_mouse);
  gw_register_mouse(picture_unit, mouse_left_up, on_mouse);
  // Unheard: movement is not registered yet. The move after the release is unheard for the same
  // reason.
  send(picture_unit, mouse_move, QPoint(1, 1));
  send(picture_unit, mouse_left_down, QPoint(2, 2));
  send(picture_unit, mouse_move, QPoint(3, 3));
  send(picture_unit, mouse_left_up, QPoint(4, 4));
  send(picture_unit, mouse_move, QPoint(5, 5));
  // Down, the move at (3, 3) and up: three calls.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].event, mouse_left_down);
  EXPECT_EQ(calls[1].event, mouse_move);
  EXPECT_EQ(calls[1].x, 3);
  EXPECT_EQ(calls[2].event, mouse_left_up);
}

TEST_F(MouseTest, NothingReachesTheRoutineWhilePaused) {
  gw_register_mouse(picture_unit, mouse_left_down, recorder());
  // While paused, mouse events are dropped rather than held, so nothing arrives after resuming
  // either.
  rt->set_paused(true);
  send(picture_unit, mouse_left_down, QPoint(3, 3));
  EXPECT_TRUE(calls.empty());
  rt->set_paused(false);
  send(picture_unit, mouse_left_down, QPoint(3, 3));
  EXPECT_EQ(calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// Menus

class MenuTest : public QtRuntimeTest {
 protected:
  // The State menu as the program installs it; "Rotate Colors" toggles its
  // own check mark from the state it is given.
  void install_state_menu() {
    // Item 1 of menu 4 is the runtime's own Pause; the program's items are added from position 2
    // on.
    gw_add_menu_item(4, 2, menu_unchecked, "&Stop/Zoom Picture", [this](int state) { record("stop", state); });
    gw_add_menu_item(4, 3, menu_checked, "&Rotate Colors", [this](int state) {
      record("rotate", state);
      // The routine receives the check state from before the choice and sets the opposite, so each
      // choice flips the mark.
      gw_modify_menu_flags(4, 3, state ? menu_unchecked : menu_checked);
    });
    gw_add_menu_item(4, 4, menu_unchecked, "&New Case or Exit", [this](int state) { record("new", state); });
  }
  void record(const char* what, int state) { chosen.push_back(std::string(what) + " " + std::to_string(state)); }
  QStringList state_menu_texts() const {
    QStringList texts;
    // Stops at the first position that has no action.
    for (int i = 1; QAction* a = probe().menu_action(4, i); ++i) texts << a->text();
    return texts;
  }
  std::vector<std::string> chosen;
};

TEST_F(MenuTest, TheFrameHasItsSixMenusAndTheProgramsItemsFollowPause) {
  EXPECT_EQ(rt->frame()->windowTitle(), "ZenoPlot");
  QStringList menus;
  // The '&' access-key markers are removed before comparing the menu titles.
  for (QAction* a : rt->frame()->menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_EQ(menus, QStringList({"File", "Edit", "View", "State", "Window", "Help"}));
  install_state_menu();
  EXPECT_EQ(state_menu_texts(),
            QStringList({"&Pause", "&Stop/Zoom Picture", "&Rotate Colors", "&New Case or Exit"}));
  EXPECT_TRUE(probe().menu_action(4, 3)->isChecked());
  EXPECT_FALSE(probe().menu_action(4, 2)->isChecked());
}

TEST_F(MenuTest, RoutinesGetTheCheckStateTheItemHadWhenChosen) {
  install_state_menu();
  QAction* rotate = probe().menu_action(4, 3);
  rotate->trigger();
  EXPECT_FALSE(rotate->isChecked());
  rotate->trigger();
  EXPECT_TRUE(rotate->isChecked());
  probe().menu_action(4, 2)->trigger();
  // Each routine sees the state from before it ran: rotate checked (1), then unchecked (0); Stop
  // was never checked.
  EXPECT_EQ(chosen, (std::vector<std::string>{"rotate 1", "rotate 0", "stop 0"}));
}

TEST_F(MenuTest, TheCheckMarkIsTheProgramsToChange) {
  // A routine that leaves the mark alone: choosing the item does not toggle it.
  gw_add_menu_item(4, 2, menu_checked, "&Keep", [this](int state) { record("keep", state); });
  QAction* keep = probe().menu_action(4, 2);
  keep->trigger();
  EXPECT_TRUE(keep->isChecked());
  keep->trigger();
  EXPECT_TRUE(keep->isChecked());
  // The runtime does not toggle the mark itself: both choices see 1 and the item stays checked.
  EXPECT_EQ(chosen, (std::vector<std::string>{"keep 1", "keep 1"}));
}

TEST_F(MenuTest, ItemsAddedFromTheLogicThreadArriveInOrder) {
  // The items are added on the logic thread, and the program finishes before the texts are read.
  rt->start_program([this] { install_state_menu(); }, {});
  QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
  ASSERT_TRUE(eventually([&] { return finished.count() == 1; }));
  EXPECT_EQ(state_menu_texts(),
            QStringList({"&Pause", "&Stop/Zoom Picture", "&Rotate Colors", "&New Case or Exit"}));
}

TEST_F(MenuTest, NoRoutineRunsWhilePausedAndPauseReadsResume) {
  install_state_menu();
  QAction* pause = probe().menu_action(4, 1);
  // Pause is handled by the runtime itself and its text changes to show the next action.
  pause->trigger();
  EXPECT_TRUE(rt->paused());
  EXPECT_EQ(pause->text(), "&Resume");
  probe().menu_action(4, 3)->trigger();
  probe().menu_action(4, 2)->trigger();
  // Choices made while paused are refused, not queued, so they do not run after resuming.
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(probe().menu_action(4, 3)->isChecked()) << "a refused choice leaves the mark";
  pause->trigger();
  EXPECT_FALSE(rt->paused());
  EXPECT_EQ(pause->text(), "&Pause");
  probe().menu_action(4, 2)->trigger();
  EXPECT_EQ(chosen, (std::vector<std::string>{"stop 0"}));
}

TEST_F(MenuTest, AboutShowsTheTextWithItsLinesSplitAtCarriageReturns) {
  // Each '\r' ends a line, so "\r\r" leaves one empty line.
  gw_set_about_text("Z E N O P L O T\r\rHigh-precision\rBeta");
  probe().menu_action(6, 1)->trigger();
  QMessageBox* box = nullptr;
  // Waits for the message box to appear; the lambda stores it in box.
  ASSERT_TRUE(eventually([&] { return (box = rt->frame()->findChild<QMessageBox*>()) != nullptr; }));
  EXPECT_EQ(box->text(), "Z E N O P L O T\n\nHigh-precision\nBeta");
  box->close();
}

// ---------------------------------------------------------------------------
// The logic thread

TEST_F(QtRuntimeTest, TheProgramRunsOnAThreadOfItsOwnAtLowerPriority) {
  std::thread::id logic_thread;
  int logic_nice = 0;
  rt->start_program(
      [&] {
        logic_thread = std::this_thread::get_id();
        // The logic thread reads its own nice value, through gettid, inside the program.
        logic_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      },
      {});
  QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
  ASSERT_TRUE(eventually([&] { return finished.count() == 1; }));
  EXPECT_NE(logic_thread, std::this_thread::get_id());
  // A higher nice value means a lower scheduling priority than the user-interface thread.
  EXPECT_GT(logic_nice, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
  // The exit code of a program that returns normally.
  EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

TEST_F(QtRuntimeTest, PauseHoldsTheLogicThreadAtItsNextCall) {
  gw_open_window(picture_unit, "picture");
  std::atomic<long> calls{0};
  rt->start_program(
      [&] {
        for (;;) {
          // Every iteration is a runtime call, which is where Pause holds the thread.
          gw_set_pixel(static_cast<int>(calls % 100), 0);
          ++calls;
        }
      },
      {});
  // More than 1000 calls shows the loop is running before the pause is requested.
  ASSERT_TRUE(eventually([&] { return calls.load() > 1000; }));
  rt->set_paused(true);
  // Once held, the count stays where it is.
  long held = -1;
  // Holding is seen as a count that does not move for 50 ms; the pause may take effect a few calls
  // after set_paused.
  ASSERT_TRUE(eventually([&] {
    const long now = calls.load();
    QTest::qWait(50);
    if (calls.load() != now) return false;
    held = now;
    return true;
  }));
  // A further 200 ms without change confirms the thread is held.
  QTest::qWait(200);
  EXPECT_EQ(calls.load(), held);
  rt->set_paused(false);
  EXPECT_TRUE(eventually([&] { return calls.load() > held; }));
  // End the program while the counter it writes still exists.
  rt->request_shutdown();
  rt->join_program();
}

TEST_F(QtRuntimeTest, WaitKeyReturnsOnAKeyTypedInTheWindow) {
  std::atomic<bool> returned{false};
  rt->start_program(
      [&] {
        gw_focus_window(default_unit);
        gw_wait_key();
        returned = true;
      },
      {});
  // Gives the logic thread time to reach gw_wait_key before any key is sent.
  QTest::qWait(100);
  QWidget* view = probe().view(default_unit);
  // A modifier key alone must not end the wait.
  QTest::keyClick(view, Qt::Key_Shift);
  QTest::qWait(100);
  EXPECT_FALSE(returned) << "a modifier alone is no key";
  QTest::keyClick(view, Qt::Key_A);
  EXPECT_TRUE(eventually([&] { return returned.load(); }));
}

// ---------------------------------------------------------------------------
// Dialogs run from the logic thread

class DialogTest : public QtRuntimeTest {
 protected:
  void SetUp() override {
    QtRuntimeTest::SetUp();
    ASSERT_TRUE(dlg_init(dialog, parameter_dialog_template));
    // Two items, with the second selected; the click test reads state 2 back unchanged.
    dlg_set(dialog, ctl::resolution_list, 2, DlgSelector::item_count);
    dlg_set(dialog, ctl::resolution_list, " 640 x 480", DlgSelector::item, 1);
    dlg_set(dialog, ctl::resolution_list, " 800 x 600", DlgSelector::item, 2);
    dlg_set(dialog, ctl::resolution_list, 2, DlgSelector::state);
    dlg_set(dialog, ctl::colors_236, 1, DlgSelector::state);
    dlg_set(dialog, ctl::center_x, "-0.5");
    // The click routine of the colour radios, as the program's: it unchecks
    // the other one of the pair and notes where it ran.
    for (int id : {ctl::sixteen_colors, ctl::colors_236})
      dlg_set_callback(dialog, id, [this](Dialog& d, int clicked, int) {
        click_thread = std::this_thread::get_id();
        ++clicks;
        // Unchecks the other radio of the pair, a change in the model that the view must then
        // show.
        dlg_set(d, clicked == ctl::sixteen_colors ? ctl::colors_236 : ctl::sixteen_colors, 0, DlgSelector::state);
        // A visible sign in the view that the routine ran.
        dlg_set(d, ctl::angle, "clicked");
      });
  }

  // Runs dlg_modal on the logic thread; returns when the dialog is on screen.
  DialogView* show_dialog() {
    // dlg_modal blocks the logic thread until the dialog ends; result keeps -100 until then.
    rt->start_program([this] { result = dlg_modal(dialog); }, {});
    DialogView* view = nullptr;
    // Whether the wait succeeded is ignored: the view stays null when the dialog is not up in
    // time, and callers ASSERT on that.
    eventually([&] { return (view = rt->frame()->findChild<DialogView*>()) != nullptr && view->isVisible(); });
    return view;
  }
  bool program_finished() {
    return eventually([&] { return !rt->program_running(); });
  }

  Dialog dialog;
  // -100 is no result the dialog gives, so it marks that dlg_modal has not returned.
  std::atomic<int> result{-100};
  std::thread::id click_thread;
  std::atomic<int> clicks{0};
};

struct CloseCase {
  const char* name;
  std::function<void(DialogView*)> close;
  int result;
};

class DialogCloses : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DialogCloses, AndDlgModalReturnsItsId) {
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  QTest::qWait(50);
  // Still -100 after 50 ms: dlg_modal has not returned while the dialog is shown.
  EXPECT_EQ(result.load(), -100) << "dlg_modal blocks while the dialog is up";
  EXPECT_TRUE(rt->program_running());
  GetParam().close(view);
  ASSERT_TRUE(program_finished());
  EXPECT_EQ(result.load(), GetParam().result);
  EXPECT_TRUE(eventually([&] { return rt->frame()->findChild<DialogView*>() == nullptr; }));
  // The fourth menu, State, is enabled again once the dialog has gone.
  EXPECT_TRUE(rt->frame()->menuBar()->actions().at(3)->menu()->isEnabled()) << "the frame takes input again";
}

void click(DialogView* view, int id) { QTest::mouseClick(view->control(id), Qt::LeftButton); }

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// OK, Help and Exit make dlg_modal return their control ids; Escape and the close box return 2.
INSTANTIATE_TEST_SUITE_P(
    Ways, DialogCloses,
    ::testing::Values(CloseCase{"ok", [](DialogView* v) { click(v, ctl::ok); }, ctl::ok},
                      CloseCase{"help", [](DialogView* v) { click(v, ctl::help); }, ctl::help},
                      CloseCase{"exit", [](DialogView* v) { click(v, ctl::exit); }, ctl::exit},
                      CloseCase{"escape", [](DialogView* v) { QTest::keyClick(v, Qt::Key_Escape); }, 2},
                      CloseCase{"close_box", [](DialogView* v) { v->close(); }, 2}),
    test::ParamName());

TEST_F(DialogTest, ClicksRunTheirRoutineOnTheLogicThreadAndValuesComeBack) {
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  // static_cast relies on the template making this control a radio button.
  auto* sixteen = static_cast<QRadioButton*>(view->control(ctl::sixteen_colors));
  click(view, ctl::sixteen_colors);
  // Clicks are counted by the routine on the logic thread, so the test waits for the count.
  ASSERT_TRUE(eventually([&] { return clicks.load() == 1; }));
  // The routine's change to the model shows in the widgets.
  auto* angle = static_cast<QLineEdit*>(view->control(ctl::angle));
  // The routine's change to the angle text reaches the widget while the dialog is still up.
  EXPECT_TRUE(eventually([&] { return angle->text() == "clicked"; }));
  EXPECT_TRUE(sixteen->isChecked());

  auto* center = static_cast<QLineEdit*>(view->control(ctl::center_x));
  center->clear();
  QTest::keyClicks(center, "0.25");
  click(view, ctl::ok);
  ASSERT_TRUE(program_finished());
  EXPECT_EQ(result.load(), ctl::ok);
  // The routine ran on a real thread (a non-default id) other than this one.
  EXPECT_NE(click_thread, std::this_thread::get_id());
  EXPECT_NE(click_thread, std::thread::id());

  // After OK, the model holds both the routine's changes and the user's typing.
  int state = -1;
  dlg_get(dialog, ctl::sixteen_colors, state, DlgSelector::state);
  EXPECT_EQ(state, 1);
  dlg_get(dialog, ctl::colors_236, state, DlgSelector::state);
  EXPECT_EQ(state, 0);
  std::string text;
  dlg_get(dialog, ctl::center_x, text, 4);
  EXPECT_EQ(text, "0.25");
  dlg_get(dialog, ctl::angle, text, 7);
  EXPECT_EQ(text, "clicked");
  dlg_get(dialog, ctl::resolution_list, state, DlgSelector::state);
  // The list was not touched, so its state stays 2.
  EXPECT_EQ(state, 2);
}

TEST_F(DialogTest, FrameTakesNoOtherInputWhileTheDialogIsUp) {
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  // While the dialog is up the MDI area and the State menu take no input.
  EXPECT_FALSE(rt->frame()->findChild<QMdiArea*>()->isEnabled());
  EXPECT_FALSE(rt->frame()->menuBar()->actions().at(3)->menu()->isEnabled());
  click(view, ctl::exit);
  ASSERT_TRUE(program_finished());
}

// ---------------------------------------------------------------------------
// The end of the program from every state it can wait in

struct EndCase {
  const char* name;
  // Must never return: returning is reported as a failure.
  std::function<void()> entry;  // gets to its waiting state and stays there
  // When set, Pause is chosen after the program settles and before it is ended.
  bool pause;                   // the user has paused the program as well
};

class ProgramEnds : public QtRuntimeTest, public ::testing::WithParamInterface<EndCase> {};

void close_frame(QtRuntime& rt) { rt.frame()->close(); }
// The first item of the File menu, the second way of ending the program.
void choose_exit(QtRuntime& rt) { QtRuntimeProbe(rt).menu_action(1, 1)->trigger(); }

TEST_P(ProgramEnds, WhenTheFrameIsClosedAndTheProgramsFilesAreClosedOnItsThread) {
  for (auto end : {close_frame, choose_exit}) {
    // A new runtime for each way of ending, since the previous one was ended by its pass.
    rt.reset();
    rt = std::make_unique<QtRuntime>(test_screen);
    install_runtime(rt.get());
    rt->frame()->show();

    std::atomic<bool> reached{false}, unwound{false}, closed_files{false};
    std::thread::id entry_thread, shutdown_thread;
    QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
    rt->start_program(
        [&] {
          entry_thread = std::this_thread::get_id();
          // Its destructor runs only if the program's stack is unwound, which shows the program
          // was ended through the stack rather than abandoned.
          struct Unwind {
            std::atomic<bool>& flag;
            ~Unwind() { flag = true; }
          } unwind{unwound};
          // An open picture window gives the waiting states a window to draw and wait in.
          gw_open_window(picture_unit, "picture");
          reached = true;
          GetParam().entry();
          ADD_FAILURE() << "the waiting state ended by itself";
        },
        [&] {
          shutdown_thread = std::this_thread::get_id();
          closed_files = true;
        });
    ASSERT_TRUE(eventually([&] { return reached.load(); }));
    QTest::qWait(50);  // let it settle into its wait
    // State's first item, Pause, so the paused cases are ended while paused.
    if (GetParam().pause) probe().menu_action(4, 1)->trigger();
    QTest::qWait(20);
    end(*rt);
    ASSERT_TRUE(eventually([&] { return finished.count() == 1; })) << "the program did not end";
    EXPECT_FALSE(rt->program_running());
    EXPECT_TRUE(unwound.load());
    EXPECT_TRUE(closed_files.load());
    // The second routine passed to start_program runs on the program's own thread during shutdown.
    EXPECT_EQ(shutdown_thread, entry_thread);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    // A dialog left up when the program ends is gone afterwards.
    EXPECT_EQ(rt->frame()->findChild<DialogView*>(), nullptr);
  }
}

void draw_for_ever() {
  // Keeps drawing inside 640 x 480 with colours below 236, so the loop never returns by itself.
  for (int i = 0;; ++i) {
    gw_set_color(i % 236);
    gw_set_pixel(i % 640, (i / 640) % 480);
  }
}

void cycle_colours_for_ever() {
  std::vector<uint32_t> palette(236);
  for (int round = 0;; ++round) {
    // A different palette every round, so the shown image keeps changing.
    for (int i = 0; i < 236; ++i) palette[static_cast<std::size_t>(i)] = static_cast<uint32_t>((i + round) * 0x010203);
    gw_remap_palette(palette.data(), 236);
  }
}

void zoom_box_for_ever() {
  gw_set_write_mode(write_xor);
  for (;;) {
    // The zoom box's blink: XOR on, wait, XOR off again, for ever.
    gw_rectangle(rectangle_outline, 100, 100, 200, 180);
    gw_sleep(20);
    gw_rectangle(rectangle_outline, 100, 100, 200, 180);
  }
}

void dialog_for_ever() {
  Dialog d;
  dlg_init(d, parameter_dialog_template);
  // Blocks until the dialog ends, which only the end of the program brings about here.
  dlg_modal(d);
}

void help_page_waiting() {
  gw_focus_window(default_unit);
  gw_out_text("STRIKE ANY KEY TO CONTINUE");
  gw_wait_key();
}

// One hour, far longer than the guard, so only the end of the program can cut it short.
void long_sleep() { gw_sleep(60 * 60 * 1000); }

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Each state is ended both by closing the frame and by the File menu; the paused cases check that
// a paused program can still be ended.
INSTANTIATE_TEST_SUITE_P(
    States, ProgramEnds,
    ::testing::Values(EndCase{"dialog_shown", dialog_for_ever, false},
                      EndCase{"picture_computing", draw_for_ever, false},
                      EndCase{"colour_cycling", cycle_colours_for_ever, false},
                      EndCase{"zoom_box_waiting", zoom_box_for_ever, false},
                      EndCase{"help_page_waiting_for_a_key", help_page_waiting, false},
                      EndCase{"sleeping", long_sleep, false},
                      EndCase{"paused_while_computing", draw_for_ever, true},
                      EndCase{"paused_while_sleeping", long_sleep, true}),
    test::ParamName());

TEST_F(QtRuntimeTest, AProgramThatFailsEndsWithExitCodeOneAndStillClosesItsFiles) {
  std::atomic<bool> closed_files{false};
  QSignalSpy finished(rt.get(), &QtRuntime::program_finished);
  // The second routine, the one that closes the files, still runs after the program throws.
  rt->start_program([] { throw std::runtime_error("broken"); }, [&] { closed_files = true; });
  ASSERT_TRUE(eventually([&] { return finished.count() == 1; }));
  // The exit code 1 marks a program that ended with an exception.
  EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
  EXPECT_TRUE(closed_files.load());
}

TEST_F(QtRuntimeTest, EveryCallAfterTheEndThrowsOnTheLogicThreadButNotOnTheUserInterfaceThread) {
  // Ends the program before any call is made, so every call below meets a runtime that has
  // finished.
  rt->request_shutdown();
  std::atomic<int> thrown{0};
  // A separate thread, standing in for the logic thread, so each call takes the path that throws.
  std::thread logic([&] {
    for (const auto& call : std::vector<std::function<void()>>{
             [] { gw_set_pixel(1, 1); }, [] { gw_sleep(1); }, [] { gw_wait_key(); },
             [] { gw_open_window(picture_unit, "x"); }, [] {
               Dialog d;
               dlg_init(d, parameter_dialog_template);
               dlg_modal(d);
             }}) {
      try {
        call();
      } catch (const ProgramShutdown&) {
        ++thrown;
      }
    }
  });
  logic.join();
  // All five calls threw ProgramShutdown, including those that would otherwise block: sleeping,
  // waiting for a key and the modal dialog.
  EXPECT_EQ(thrown.load(), 5);
  // A mouse routine running on the user-interface thread may still call in.
  EXPECT_NO_THROW(gw_register_mouse(picture_unit, mouse_move, [](int, int, int, int, int) {}));
}

}  // namespace
}  // namespace zeno
