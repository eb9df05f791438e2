/*
 * Builds the main window: an MDI area as the central widget, six menus made in FrameMenu order so
 * that menu(n) maps 1 to 6 onto menus_[n-1], and the runtime's own actions, whose triggers are
 * passed on as signals rather than handled here. add_item keeps the items added later together
 * behind a separator placed once per menu, tracked by added_ and added_before_. The Window menu
 * rebuilds its numbered list of visible child windows each time it is about to show. UnitWindow
 * ignores every close event, so a child window goes away only when it is deleted.
 */
#include "platform/qt/frame_window.hpp"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

namespace zeno {

namespace {
// Tags the actions list_windows adds, so the next rebuild removes exactly those and leaves
// Cascade, Tile and added items alone.
const char* const window_list_property = "zeno_window_list";
}

UnitWindow::UnitWindow(int unit, QWidget* parent) : QMdiSubWindow(parent), unit_(unit) {}

void UnitWindow::prevent_closing() {
  // Setting the flags replaces them all; leaving out the close button and system menu hints is
  // what removes them.
  setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
}

void UnitWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

FrameWindow::FrameWindow() : area_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("ZenoPlot"));
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  statusBar()->setSizeGripEnabled(false);

  // The order must follow FrameMenu's numbering, since menus_[i] is menu number i + 1.
  const char* const titles[menu_count] = {"&File", "&Edit", "&View", "&State", "&Window", "&Help"};
  for (int i = 0; i < menu_count; ++i) menus_[i] = menuBar()->addMenu(tr(titles[i]));

  exit_ = menu(FrameMenu::file)->addAction(tr("E&xit"));
  connect(exit_, &QAction::triggered, this, &FrameWindow::exit_chosen);

  QAction* copy = menu(FrameMenu::edit)->addAction(tr("&Copy"));
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, this, &FrameWindow::copy_chosen);

  // A picture larger than its window is shrunk to fit it; Actual Size shows
  // it pixel for pixel, with scroll bars where it does not fit.
  auto* zoom = new QActionGroup(this);
  fit_ = menu(FrameMenu::view)->addAction(tr("&Fit to Window"));
  actual_ = menu(FrameMenu::view)->addAction(tr("&Actual Size"));
  for (QAction* a : {fit_, actual_}) {
    a->setCheckable(true);
    zoom->addAction(a);
  }
  fit_->setChecked(true);
  connect(fit_, &QAction::triggered, this, [this] { emit fit_chosen(true); });
  connect(actual_, &QAction::triggered, this, [this] { emit fit_chosen(false); });

  // Not passed through tr(), like the literals show_paused swaps in.
  pause_ = menu(FrameMenu::state)->addAction(QStringLiteral("&Pause"));
  connect(pause_, &QAction::triggered, this, &FrameWindow::pause_chosen);

  QMenu* window = menu(FrameMenu::window);
  connect(window->addAction(tr("&Cascade")), &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
  connect(window->addAction(tr("&Tile")), &QAction::triggered, area_, &QMdiArea::tileSubWindows);
  // Anchor for the lower part of the Window menu: added items go above it and list_windows appends
  // the window list after it.
  window_separator_ = window->addSeparator();
  connect(window, &QMenu::aboutToShow, this, &FrameWindow::list_windows);

  connect(menu(FrameMenu::help)->addAction(tr("&About ZenoPlot")), &QAction::triggered, this,
          &FrameWindow::about_chosen);
}

QMenu* FrameWindow::menu(int number) const {
  // Anything outside 1 to 6 gives nullptr: menu(0) and menu(7) are nullptr, menu(1) is menus_[0],
  // File.
  return number >= 1 && number <= menu_count ? menus_[number - 1] : nullptr;
}

void FrameWindow::show_paused(bool paused) {
  pause_->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
}

void FrameWindow::block_input(bool blocked) {
  // File and Help are left out so Exit and About still work; the area is disabled too so the child
  // windows take no input.
  for (FrameMenu m : {FrameMenu::edit, FrameMenu::view, FrameMenu::state, FrameMenu::window})
    menu(m)->setEnabled(!blocked);
  area_->setEnabled(!blocked);
}

void FrameWindow::add_item(FrameMenu m, QAction* action) {
  if (m == FrameMenu::state || action == nullptr) {
    delete action;
    return;
  }
  const int i = static_cast<int>(m) - 1;
  QMenu* target = menus_[i];
  action->setParent(target);
  // The first item for a menu places the separator and the insertion point; every later item is
  // inserted before the same anchor, so items keep the order added. In File: A, B, separator,
  // Exit.
  if (!added_[i]) {
    added_[i] = true;
    switch (m) {
      case FrameMenu::file:
        // Added items, a separator, Exit.
        added_before_[i] = target->insertSeparator(exit_);
        break;
      case FrameMenu::window:
        // Cascade and Tile, a separator, added items, the list of windows.
        target->insertSeparator(window_separator_);
        added_before_[i] = window_separator_;
        break;
      default:
        // added_before_ stays nullptr here, so items are appended after this separator.
        target->addSeparator();
        break;
    }
  }
  if (added_before_[i] != nullptr)
    target->insertAction(added_before_[i], action);
  else
    target->addAction(action);
}

void FrameWindow::list_windows() {
  QMenu* m = menu(FrameMenu::window);
  // Drops the entries of the previous showing; deleteLater defers the deletion to the event loop.
  for (QAction* a : m->actions())
    if (a->property(window_list_property).toBool()) {
      m->removeAction(a);
      a->deleteLater();
    }
  int n = 0;
  for (QMdiSubWindow* w : area_->subWindowList()) {
    // Hidden windows get no entry and no number: with three windows and the second hidden, the
    // entries are &1 and &2.
    if (!w->isVisible()) continue;
    QAction* a = m->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setProperty(window_list_property, true);
    a->setCheckable(true);
    a->setChecked(w == area_->activeSubWindow());
    // The QPointer becomes null if the window is deleted before its entry is chosen, so a stale
    // entry does nothing.
    connect(a, &QAction::triggered, area_, [this, w = QPointer<QMdiSubWindow>(w)] {
      if (w) area_->setActiveSubWindow(w);
    });
  }
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  // The close is accepted; close_requested lets the receiver act on it.
  event->accept();
  emit close_requested();
}

}  // namespace zeno
