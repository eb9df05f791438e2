#pragma once
// The frame window: the menu bar File, Edit, View, State, Window, Help with
// the runtime's own items, the MDI area holding one child window per unit,
// and the status bar.

#include <QMainWindow>
#include <QMdiSubWindow>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;

namespace zeno {

// A unit's child window. Only the runtime removes it: the user cannot close
// it, the runtime deletes it.
class UnitWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit UnitWindow(int unit, QWidget* parent = nullptr);
  int unit() const { return unit_; }
  // Takes the close button and the system menu away (after the MDI area
  // has added its own flags).
  void prevent_closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int unit_;
};

// The frame's menus, numbered from 1 at the left as gw_add_menu_item counts
// them.
enum class FrameMenu { file = 1, edit, view, state, window, help };

class FrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int menu_count = 6;
  static constexpr int state_menu = static_cast<int>(FrameMenu::state);

  FrameWindow();

  QMdiArea* area() const { return area_; }
  // Menus counted from 1 at the left; nullptr outside.
  QMenu* menu(int number) const;
  QMenu* menu(FrameMenu m) const { return menu(static_cast<int>(m)); }
  QAction* pause_action() const { return pause_; }
  QAction* fit_action() const { return fit_; }
  QAction* actual_size_action() const { return actual_; }
  // "&Pause", or "&Resume" while paused.
  void show_paused(bool paused);
  // While a dialog is up only File (Exit) and Help (About) take input; the
  // frame can still be closed.
  void block_input(bool blocked);

  // Adds an item of the window's own to `m` (not the State menu, which is
  // the program's through gw_add_menu_item): the added items of a menu stay
  // together, in the order added, set apart from the runtime's items by a
  // separator: in File above Exit, in Window above the list of windows,
  // elsewhere at the end. The frame takes the action (and deletes one meant
  // for the State menu).
  void add_item(FrameMenu m, QAction* action);

 signals:
  void close_requested();
  void exit_chosen();
  void pause_chosen();
  void copy_chosen();
  void fit_chosen(bool fit);
  void about_chosen();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void list_windows();

  QMdiArea* area_;
  QMenu* menus_[menu_count] = {};
  QAction* pause_ = nullptr;
  QAction* fit_ = nullptr;
  QAction* actual_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* window_separator_ = nullptr;
  // Per menu: where added items go (nullptr: the end), once the separator
  // is in place.
  QAction* added_before_[menu_count] = {};
  bool added_[menu_count] = {};
};

}  // namespace zeno
