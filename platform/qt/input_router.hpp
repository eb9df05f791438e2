#pragma once
// Where the user's input goes: mouse events to the routine registered for
// their window and event, menu choices to the routine of their item, typed
// keys to a logic thread waiting in gw_wait_key. Nothing reaches a routine
// while the program is paused or ending.
//
// The routines run on the user-interface thread, one at a time; they may
// register, unregister and change menus themselves.

#include <QObject>

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/runtime.hpp"

class QAction;

namespace zeno {

class FrameWindow;
class LogicThread;
class TaskBridge;

class InputRouter : public QObject {
  Q_OBJECT

 public:
  InputRouter(FrameWindow& frame, LogicThread& logic, TaskBridge& tasks);

  // --- mouse (any thread) ---
  void register_mouse(int unit, MouseEvent event, MouseRoutine routine);
  void unregister_mouse(int unit, MouseEvent event);
  // Forgets every routine of a window that has been closed.
  void forget_unit(int unit);
  // User-interface thread: an event from a window's view.
  void deliver_mouse(int unit, int event, int key_state, int x, int y);

  // --- keys ---
  // User-interface thread: a key typed in a window's view.
  void deliver_key(int unit);
  // Logic thread: waits for the next key typed in `unit`'s window.
  void wait_key(int unit);

  // --- menus (any thread; the items change on the user-interface thread) ---
  void add_menu_item(int menu, int item, MenuFlags flags, std::string_view text, MenuRoutine routine);
  void modify_menu_flags(int menu, int item, MenuFlags flags);
  // User-interface thread: item `item` of menu `menu`, both counted from 1
  // as gw_add_menu_item counts them; nullptr outside.
  QAction* menu_action(int menu, int item) const;

 private:
  // A menu item the program added: its routine, and its check mark as the
  // program last set it.
  struct MenuItemRecord {
    MenuRoutine routine;
    bool checked = false;
  };

  void menu_item_chosen(QAction* action);

  FrameWindow& frame_;
  LogicThread& logic_;
  TaskBridge& tasks_;

  std::mutex mouse_mutex_;
  std::map<std::pair<int, MouseEvent>, MouseRoutine> mouse_;
  std::map<int, uint64_t> keys_;                   // keys typed per unit; under the logic thread's wait lock
  std::map<QAction*, MenuItemRecord> menu_items_;  // user-interface thread
};

}  // namespace zeno
