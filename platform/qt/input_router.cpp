/*
 * Routes the user's input to the program's routines: mouse routines are looked up by unit and
 * event in a mutex-guarded map, typed keys are counted per unit under the logic thread's wait lock
 * so that wait_key can sleep on the count, and menu items are created and changed by tasks posted
 * to the user-interface thread, with one record per added action. Routines run through
 * call_guarded, so an exception is printed to stderr instead of leaving the event loop. Mouse and
 * menu deliveries are dropped while the program is paused or ending.
 */
#include "platform/qt/input_router.hpp"

#include <QAction>
#include <QMenu>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/qt/frame_window.hpp"
#include "platform/qt/logic_thread.hpp"
#include "platform/qt/task_bridge.hpp"

namespace zeno {

namespace {

template <class F>
void call_guarded(const char* what, F&& f) {
  // A routine's exception must not unwind through the event loop.
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zenoplot: %s routine failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "zenoplot: %s routine failed\n", what);
  }
}

}  // namespace

InputRouter::InputRouter(FrameWindow& frame, LogicThread& logic, TaskBridge& tasks)
    : frame_(frame), logic_(logic), tasks_(tasks) {}

// ---------------------------------------------------------------------------
// Mouse

void InputRouter::register_mouse(int unit, MouseEvent event, MouseRoutine routine) {
  std::lock_guard lock(mouse_mutex_);
  // A second registration for the same unit and event replaces the first.
  mouse_[{unit, event}] = std::move(routine);
}

void InputRouter::unregister_mouse(int unit, MouseEvent event) {
  std::lock_guard lock(mouse_mutex_);
  mouse_.erase({unit, event});
}

void InputRouter::forget_unit(int unit) {
  std::lock_guard lock(mouse_mutex_);
  // erase returns the following iterator, so each step either erases or advances, never both;
  // every event of the unit goes.
  for (auto it = mouse_.begin(); it != mouse_.end();) it = it->first.first == unit ? mouse_.erase(it) : std::next(it);
}

void InputRouter::deliver_mouse(int unit, int event, int key_state, int x, int y) {
  if (logic_.paused() || logic_.shutdown_requested()) return;
  MouseRoutine routine;
  {
    std::lock_guard lock(mouse_mutex_);
    auto it = mouse_.find({unit, static_cast<MouseEvent>(event)});
    if (it == mouse_.end()) return;
    // Calling outside the lock lets the routine register or unregister without deadlocking on the
    // mutex, and the copy keeps it alive if it unregisters itself.
    routine = it->second;  // the routine may register or unregister routines
  }
  call_guarded("mouse", [&] { routine(unit, static_cast<MouseEvent>(event), key_state, x, y); });
}

// ---------------------------------------------------------------------------
// Keys

void InputRouter::deliver_key(int unit) {
  if (logic_.paused()) return;
  // Counting through update guards keys_ and wakes the wait in wait_key; keys typed while paused
  // are not counted.
  logic_.update([&] { ++keys_[unit]; });
}

void InputRouter::wait_key(int unit) {
  // The count is taken first so only a key typed after the call ends the wait: with 3 counted, it
  // waits for 4. A unit with no keys yet reads 0.
  const uint64_t before = logic_.locked([&] { return keys_[unit]; });
  logic_.wait_for([&] { return keys_[unit] > before; });
}

// ---------------------------------------------------------------------------
// Menus

void InputRouter::add_menu_item(int menu, int item, MenuFlags flags, std::string_view text, MenuRoutine routine) {
  // The text is copied because the string_view need not outlive the posted task.
  tasks_.post([this, menu, item, flags, text = std::string(text), routine = std::move(routine)] {
    QMenu* m = frame_.menu(menu);
    if (m == nullptr) return;
    auto* action = new QAction(QString::fromStdString(text), m);
    MenuItemRecord& record = menu_items_[action];
    record.routine = routine;
    // Only exactly menu_checked makes the item checkable and checked.
    record.checked = flags == menu_checked;
    if (record.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    const QList<QAction*> actions = m->actions();
    // The new action goes before the item now at that number and so takes it; separators count as
    // items. With 3 actions, item 2 inserts before actions[1]; item 5 appends as item 4; item 0
    // puts it first.
    if (item >= 1 && item <= actions.size())
      m->insertAction(actions[item - 1], action);
    else if (item < 1 && !actions.isEmpty())
      m->insertAction(actions.front(), action);
    else
      m->addAction(action);
    connect(action, &QAction::triggered, this, [this, action] { menu_item_chosen(action); });
  });
}

void InputRouter::modify_menu_flags(int menu, int item, MenuFlags flags) {
  // Other flag values are ignored without posting anything.
  if (flags != menu_checked && flags != menu_unchecked) return;
  tasks_.post([this, menu, item, flags] {
    QAction* action = menu_action(menu, item);
    auto it = menu_items_.find(action);
    if (it == menu_items_.end()) return;  // the runtime's own items keep their state
    it->second.checked = flags == menu_checked;
    // Once an item has carried a check mark it keeps showing the box.
    action->setCheckable(action->isCheckable() || it->second.checked);
    action->setChecked(it->second.checked);
  });
}

QAction* InputRouter::menu_action(int menu, int item) const {
  QMenu* m = frame_.menu(menu);
  if (m == nullptr) return nullptr;
  const QList<QAction*> actions = m->actions();
  return item >= 1 && item <= actions.size() ? actions[item - 1] : nullptr;
}

void InputRouter::menu_item_chosen(QAction* action) {
  auto it = menu_items_.find(action);
  if (it == menu_items_.end()) return;
  // Qt has toggled a checkable item already; the mark is the program's to
  // set, so it goes back to what the program last set, and the routine
  // learns that state.
  const bool checked = it->second.checked;
  action->setChecked(checked);
  // The mark is restored even while paused or ending; only the routine is skipped.
  if (logic_.paused() || logic_.shutdown_requested()) return;
  MenuRoutine routine = it->second.routine;  // the routine may change the menus
  if (routine) call_guarded("menu", [&] { routine(checked ? 1 : 0); });
}

}  // namespace zeno
