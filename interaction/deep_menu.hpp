#pragma once
// Deep zoom's two items in the frame's View menu: "&Deep Zoom", a check mark
// that is off at start-up, and "Deep &Iteration Limit...", which asks for
// the iteration limit of deep pictures. Their routines run on the
// user-interface thread and only set InteractionState's deep_zoom and
// deep_iteration_limit; the case loop takes them into the case parameters
// at the start of every case, the zoom box when it chooses the next view
// (follow_deep_zoom_setting, choose_next_view).

#include <cstdint>
#include <string_view>

#include "driver/session.hpp"

namespace zeno {

// The frame's third menu, View, and the program's items in it, after the
// runtime's own two (Fit to Window, Actual Size).
inline constexpr int view_menu = 3;
inline constexpr int deep_zoom_item = 3;
inline constexpr int deep_limit_item = 4;

inline constexpr std::string_view deep_zoom_text = "&Deep Zoom";
inline constexpr std::string_view deep_limit_text = "Deep &Iteration Limit...";
inline constexpr std::string_view deep_limit_title = "Deep Iteration Limit";
inline constexpr std::string_view deep_limit_prompt =
    "Iterations per point of pictures past the standard ceiling\n"
    "(0: by depth, 1024 per decimal digit of the pixel spacing, at least 65534):";

// Adds the two items to the View menu, deep zoom off.
void install_deep_zoom_menu(Session& session);

// "&Deep Zoom": follows the check mark the runtime reports (nonzero:
// checked at the moment of the choice) and toggles it.
void on_deep_zoom(InteractionState& state, int item_state);
// "Deep &Iteration Limit...": asks for the limit, 0 to 10^8 (0: the default
// rule), offering the one set; a declined question changes nothing.
void on_deep_iteration_limit(InteractionState& state, int item_state);

// Deep zoom on or off with its check mark, as a choice of the item would
// leave them (for a view that brings its own setting).
void set_deep_zoom(InteractionState& state, bool on);

}  // namespace zeno
