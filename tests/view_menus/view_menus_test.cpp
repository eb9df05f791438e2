// The window's view items on the Qt runtime: Back and Forward through the
// views of the pictures (also with Alt+Left and Alt+Right while the dialog
// has the focus, and across a restart), a new branch after Back, views
// opened from files and the clipboard, Recent, and the export of the last
// picture. A view goes into the dialog the logic thread shows, and OK gives
// the case loop exactly that view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/view_menus.hpp"
#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/format.hpp"
#include "driver/view_file.hpp"
#include "entry/parameter_dialog.hpp"
#include "entry/validate.hpp"
#include "entry/view_in_dialog.hpp"
#include "interaction/deep_menu.hpp"
#include "platform/null_runtime.hpp"
#include "platform/qt/dialog_view.hpp"
#include "platform/qt/frame_window.hpp"
#include "platform/qt/qt_runtime.hpp"
#include "driver/test_support.hpp"

namespace zeno {
namespace {

constexpr int deadlock_guard_ms = 10000;

bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, deadlock_guard_ms); }

// A view told apart by its magnification and its centre (17 digits, which
// the dialog's own form would round).
CaseParameters view_at(float magnification) {
  CaseParameters p;
  set_resolution(p, 1);
  set_color_mode(p, false);
  p.screen_mode_code[1] = screen_mode_digit(false);
  set_magnification_ceiling(p);
  p.center_x = std::nextafter(-0.75, 0.0) + magnification * 1e-9;
  p.center_y = 0.30000000000000004;
  p.magnification = magnification;
  return p;
}

const CaseParameters A = view_at(1.0f);
const CaseParameters B = view_at(10.0f);
const CaseParameters C = view_at(100.0f);
const CaseParameters D = view_at(1000.0f);

// What the dialog's centre-x box holds for `view`.
std::string center_x_text(const CaseParameters& view) {
  Dialog d;
  dlg_init(d, parameter_dialog_template);
  enter_view(d, view);
  return d.find(ctl::center_x)->text;
}

class ViewMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = std::make_unique<QtRuntime>(QSize(1024, 768));
    install_runtime(rt.get());
    rt->frame()->resize(1000, 800);
    rt->frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rt->frame()));
    menus = std::make_unique<ViewMenus>(*rt, s, history_path());
  }
  void TearDown() override {
    menus.reset();
    rt.reset();
    install_runtime(nullptr);
  }

  std::string history_path() const { return (dir / "config" / "view-history").string(); }

  // The logic thread started a picture of `view`.
  void picture(const CaseParameters& view, const std::string& name = "ZENOPIC0.BMP") {
    s.picture_view = view;
    s.picture.picture_name = name;
    s.on_picture_started(s);
  }

  // The case loop's dialog on the logic thread; once it closes, `entered`
  // holds the parameters validation read from it.
  DialogView* show_dialog() {
    rt->start_program(
        [this] {
          CaseLoopState loop;
          std::string status;
          Dialog dialog;
          fill_parameter_dialog(dialog, s.params, loop.prior_picture_field, status);
          result = dlg_modal(dialog);
          entered = s.params;
          validate_parameters(dialog, entered, loop);
          recheck = loop.recheck;
        },
        {});
    return dialog_on_screen();
  }
  // The dialog on the screen (a closed one may not be deleted yet), once
  // there is one.
  DialogView* dialog_on_screen() {
    DialogView* view = nullptr;
    eventually([&] {
      for (DialogView* d : rt->frame()->findChildren<DialogView*>())
        if (d->isVisible()) view = d;
      return view != nullptr;
    });
    return view;
  }
  QString box(DialogView* view, int id) const { return static_cast<QLineEdit*>(view->control(id))->text(); }
  bool ok(DialogView* view) {
    QTest::mouseClick(view->control(ctl::ok), Qt::LeftButton);
    return eventually([&] { return !rt->program_running(); });
  }

  test::TempDir dir;
  std::unique_ptr<QtRuntime> rt;
  Session s;
  std::unique_ptr<ViewMenus> menus;
  std::atomic<int> result{-100};
  CaseParameters entered;
  bool recheck = true;
};

TEST_F(ViewMenusTest, BackAndForwardFillTheDialogAndANewPictureAfterBackDropsWhatLayAhead) {
  EXPECT_FALSE(menus->back_action()->isEnabled());
  picture(A);
  picture(B);
  picture(C);
  ASSERT_TRUE(eventually([&] { return menus->back_action()->isEnabled(); }));
  EXPECT_FALSE(menus->forward_action()->isEnabled());

  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  // While the dialog is up the View menu offers only the items that fill it.
  QAction* fit = rt->frame_window().fit_action();
  EXPECT_TRUE(rt->frame_window().menu(FrameMenu::view)->isEnabled());
  EXPECT_FALSE(fit->isEnabled());
  menus->back_action()->trigger();
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(B));
  // The keys work while the dialog, a window of its own, has the focus.
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  QTest::keyClick(view->control(ctl::center_y), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(A));
  EXPECT_FALSE(menus->back_action()->isEnabled());
  QTest::keyClick(view->control(ctl::center_y), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(B));
  EXPECT_TRUE(menus->forward_action()->isEnabled());

  // OK gives the case loop exactly the view gone back to.
  ASSERT_TRUE(ok(view));
  EXPECT_TRUE(eventually([&] { return fit->isEnabled(); }));
  EXPECT_EQ(result.load(), ctl::ok);
  EXPECT_FALSE(recheck);
  EXPECT_EQ(write_view(entered), write_view(B));
  EXPECT_EQ(entered.center_x, B.center_x);

  // Its picture keeps C ahead; a picture of another view drops it.
  picture(B, "ZENOPIC1.BMP");
  EXPECT_EQ(menus->history().views().size(), 3u);
  EXPECT_TRUE(menus->forward_action()->isEnabled());
  picture(D, "ZENOPIC2.BMP");
  ASSERT_TRUE(eventually([&] { return !menus->forward_action()->isEnabled(); }));
  const std::vector<std::string> views = menus->history().views();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_TRUE(same_view_text(views[1], write_view(B)));
  EXPECT_TRUE(same_view_text(views[2], write_view(D)));
}

TEST_F(ViewMenusTest, TheHistoryOutlivesTheProgramAndBackWaitsForTheDialog) {
  picture(A);
  picture(B, "ZENOPIC1.BMP");
  menus.reset();
  menus = std::make_unique<ViewMenus>(*rt, s, history_path());  // the next start
  EXPECT_TRUE(menus->back_action()->isEnabled());
  EXPECT_FALSE(menus->forward_action()->isEnabled());

  // No dialog is up: the view goes into the next one.
  EXPECT_TRUE(menus->go_back());
  EXPECT_EQ(menus->last_message(), "The view from the history goes into the dialog when it opens.");
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(B));
  EXPECT_TRUE(menus->go_back());
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(A));
  ASSERT_TRUE(ok(view));
  EXPECT_EQ(write_view(entered), write_view(A));
}

TEST_F(ViewMenusTest, RecentOffersTheLastDifferentViewsNewestFirst) {
  for (const CaseParameters& v : {A, B, C, A}) picture(v);
  emit menus->recent_menu()->aboutToShow();
  const QList<QAction*> items = menus->recent_menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[0]->text().startsWith("&1  640x480, 236 colours, Escape, ("));
  EXPECT_TRUE(items[0]->text().endsWith(") x 1 - ZENOPIC0.BMP")) << items[0]->text().toStdString();
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  items[2]->trigger();  // B
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(B));
  ASSERT_TRUE(ok(view));
}

TEST_F(ViewMenusTest, OpenViewAndPasteViewTakeFilesAndTextsAndRefuseOthersWithAMessage) {
  test::write_text(dir / "view.zeno", write_view(D, "ZENOPIC5.BMP"));
  test::write_text(dir / "bad.zeno", write_view(D) + "colors = 16\n");
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  const QString before = box(view, ctl::center_x);

  EXPECT_FALSE(menus->open_view_file(QString::fromStdString((dir / "bad.zeno").string())));
  EXPECT_TRUE(menus->last_message().endsWith("bad.zeno: line 10: colors given twice (first on line 3)"))
      << menus->last_message().toStdString();
  QApplication::clipboard()->setText("a shopping list");
  EXPECT_FALSE(menus->paste_view());
  EXPECT_EQ(menus->last_message(),
            "the clipboard: line 1: not a ZenoPlot view: the first line must be \"ZenoPlot view 1\"");
  EXPECT_EQ(box(view, ctl::center_x), before);

  QApplication::clipboard()->setText(QString::fromStdString(write_view(C)));
  EXPECT_TRUE(menus->paste_view());
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(C));
  EXPECT_TRUE(menus->open_view_file(QString::fromStdString((dir / "view.zeno").string())));
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), center_x_text(D));
  ASSERT_TRUE(ok(view));
  EXPECT_FALSE(recheck);
  EXPECT_EQ(write_view(entered), write_view(D));
}

// A deep view turns Deep Zoom on (with its iteration limit) and reaches the
// case with every digit, whether it waits for the next dialog or goes into
// one filled with Deep Zoom off, whose OK then asks for a re-check that
// shows it again.
class DeepViewMenusTest : public ViewMenusTest {
 protected:
  void SetUp() override {
    ViewMenusTest::SetUp();
    install_deep_zoom_menu(s);
    const QString text = QString::fromUtf8(deep_zoom_text.data(), static_cast<qsizetype>(deep_zoom_text.size()));
    ASSERT_TRUE(eventually([&] {
      for (QAction* a : rt->frame_window().menu(FrameMenu::view)->actions())
        if (a->text() == text) deep_zoom = a;
      return deep_zoom != nullptr;
    }));
    deep = A;
    set_deep_view(deep, "-0.7500000000000000000000000000000000001", "0.1000000000000000000000000000000000003",
                  "2.5e30", 50000);
    test::write_text(dir / "deep.zeno", write_view(deep));
    s.params = A;
    s.interaction.deep_iteration_limit.store(0);
  }

  QString deep_file() const { return QString::fromStdString((dir / "deep.zeno").string()); }

  void expect_deep_zoom_on() {
    EXPECT_TRUE(s.interaction.deep_zoom.load());
    EXPECT_EQ(s.interaction.deep_iteration_limit.load(), 50000);
    EXPECT_TRUE(eventually([&] { return deep_zoom->isChecked(); }));
  }

  void expect_deep_view(const CaseParameters& got) {
    EXPECT_TRUE(got.deep.enabled);
    EXPECT_EQ(got.deep.center_x, deep.deep.center_x);
    EXPECT_EQ(got.deep.center_y, deep.deep.center_y);
    EXPECT_EQ(got.deep.magnification, deep.deep.magnification);
    EXPECT_EQ(got.magnification, deep.magnification);
  }

  QAction* deep_zoom = nullptr;
  CaseParameters deep;
};

TEST_F(DeepViewMenusTest, IntoTheNextDialog) {
  EXPECT_TRUE(menus->open_view_file(deep_file()));
  expect_deep_zoom_on();
  follow_deep_zoom_setting(s.params, s.interaction);  // as the case loop does
  DialogView* view = show_dialog();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(box(view, ctl::center_x).toStdString(), deep.deep.center_x);
  ASSERT_TRUE(ok(view));
  EXPECT_FALSE(recheck);
  expect_deep_view(entered);
}

TEST_F(DeepViewMenusTest, IntoTheDialogOnTheScreenFilledWithDeepZoomOff) {
  // Two dialogs of the case loop: the one up now and the re-check's.
  std::atomic<int> dialogs{0};
  bool first_recheck = false;
  rt->start_program(
      [&] {
        CaseParameters p = s.params;
        for (int i = 0; i < 2; ++i) {
          follow_deep_zoom_setting(p, s.interaction);
          CaseLoopState loop;
          std::string status;
          Dialog dialog;
          fill_parameter_dialog(dialog, p, loop.prior_picture_field, status);
          dialogs.store(i + 1);
          dlg_modal(dialog);
          validate_parameters(dialog, p, loop);
          (i == 0 ? first_recheck : recheck) = loop.recheck;
        }
        entered = p;
      },
      {});
  ASSERT_TRUE(eventually([&] { return dialogs.load() == 1; }));
  DialogView* view = dialog_on_screen();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(menus->open_view_file(deep_file()));
  expect_deep_zoom_on();
  QTest::mouseClick(view->control(ctl::ok), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return dialogs.load() == 2; }));
  EXPECT_TRUE(first_recheck);  // read with Deep Zoom off: the magnification lay past the ceiling
  ASSERT_TRUE(eventually([&] { return (view = dialog_on_screen()) != nullptr && box(view, ctl::center_x).toStdString() == deep.deep.center_x; }));
  ASSERT_TRUE(ok(view));
  EXPECT_FALSE(recheck);
  expect_deep_view(entered);
}

TEST_F(ViewMenusTest, ExportAndCopyViewOfferTheLastPicture) {
  EXPECT_FALSE(menus->export_png_action()->isEnabled());
  EXPECT_FALSE(menus->copy_view_action()->isEnabled());
  EXPECT_FALSE(menus->export_png(QString::fromStdString((dir / "none.png").string())));
  EXPECT_EQ(menus->last_message(), "There is no completed picture to export.");

  // A small picture, computed without a window.
  NullRuntime null_runtime;
  install_runtime(&null_runtime);
  {
    test::CurrentDirectory cd(dir.path());
    set_picture_size(s.params, 64, 48);
    set_magnification_ceiling(s.params);
    compute_picture(s);
    ASSERT_TRUE(s.loop.picture_complete);
    close_program_files(s);
  }
  install_runtime(rt.get());
  ASSERT_TRUE(eventually([&] { return menus->export_png_action()->isEnabled(); }));
  EXPECT_TRUE(menus->copy_view_action()->isEnabled());

  menus->copy_view_action()->trigger();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied, write_view(s.picture_view, "ZENOPIC0.BMP"));
  const QString png = QString::fromStdString((dir / "ZENOPIC0.PNG").string());
  ASSERT_TRUE(menus->export_png(png));
  const ViewReading reading = read_view_file(png.toStdString());
  ASSERT_TRUE(reading.view) << reading.error;
  EXPECT_EQ(write_view(reading.view->params, reading.view->picture_name), copied);
}

TEST(ViewMenusHistoryPath, IsInTheUsersConfigurationDirectory) {
  QStandardPaths::setTestModeEnabled(true);
  const std::string path = ViewMenus::default_history_path();
  EXPECT_EQ(path, (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/view-history").toStdString());
  QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
}  // namespace zeno
