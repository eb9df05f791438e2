/*
 * Adds deep zoom's two View menu items, both unchecked, and resets deep_zoom to off on each
 * install. Their routines only store into InteractionState's atomics, which other code reads
 * later.
 */
#include "interaction/deep_menu.hpp"

#include "engine/deep/deep_view.hpp"
#include "platform/runtime.hpp"

namespace zeno {

void install_deep_zoom_menu(Session& session) {
  InteractionState& state = session.interaction;
  state.deep_zoom.store(false);
  gw_add_menu_item(view_menu, deep_zoom_item, menu_unchecked, deep_zoom_text,
                   [&state](int item_state) { on_deep_zoom(state, item_state); });
  gw_add_menu_item(view_menu, deep_limit_item, menu_unchecked, deep_limit_text,
                   [&state](int item_state) { on_deep_iteration_limit(state, item_state); });
}

void set_deep_zoom(InteractionState& state, bool on) {
  gw_modify_menu_flags(view_menu, deep_zoom_item, on ? menu_checked : menu_unchecked);
  state.deep_zoom.store(on);
}

// item_state is the mark before the choice, so 0 (unchecked) turns deep zoom on and any nonzero
// value turns it off.
void on_deep_zoom(InteractionState& state, int item_state) { set_deep_zoom(state, item_state == 0); }

void on_deep_iteration_limit(InteractionState& state, int /*item_state*/) {
  // The stored limit is offered as the starting answer and is replaced only when gw_ask_integer
  // returns true.
  int32_t limit = state.deep_iteration_limit.load();
  if (gw_ask_integer(deep_limit_title, deep_limit_prompt, 0, deep_max_iteration_limit, limit))
    state.deep_iteration_limit.store(limit);
}

}  // namespace zeno
