#pragma once
// The program-wide records: what the user asked for, what follows from it for
// one picture, the case loop's own state and the flags shared with the
// user-interface thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/fixed_text.hpp"
#include "platform/runtime.hpp"

namespace zeno {

// A view past the magnification ceiling, kept as the user gave it. Used only
// while deep zoom is on; the binary64/binary32 fields of CaseParameters then
// hold these texts rounded, for the layouts that show them.
struct DeepSettings {
  bool enabled = false;         // deep zoom on (View > Deep Zoom, or --deep)
  std::string center_x;         // decimal texts with every digit the user gave
  std::string center_y;
  std::string magnification;    // decimal text, up to 1e4900
  int32_t iteration_limit = 0;  // 0: the default rule for the depth
};

// The user's parameters for one picture. Survives from case to case.
struct CaseParameters {
  std::string directory;                 // output directory as entered (blank-padded, directory_length)
  int32_t resolution_code = 2;           // 1 640x480, 2 800x600, 3 1024x768, 4 1280x1024
  bool sixteen_colors = false;           // true: 16 colours, false: 236
  std::array<char, 2> algorithm_code{'E', ' '};  // E/I/A, then B (border) or blank
  int32_t angle = 0;                     // 0 Escape, -1 Integer, 1..360 Azimuthal
  float border_width = 0.15f;            // in pixels
  bool border_enabled = false;
  double center_x = -0.7454298994;
  double center_y = 0.11300779474;
  float magnification = 0.9f;
  float max_magnification = 0.0f;        // 11258999068427828 / width
  int32_t width = 800;
  int32_t height = 600;
  int32_t last_color_index = 235;        // 15 or 235
  std::array<char, 2> screen_mode_code{'S', '2'};
  DeepSettings deep;                     // deep zoom's own view, when it is on
};

// What derive_view computes for one picture.
struct ViewSetup {
  double pixel_spacing = 0.0;
  double row_spacing = 0.0;
  int32_t iteration_limit = 0;
  int32_t border_iterations = 65535;
  double border_distance = 0.0;
  int16_t center_column = 0;
  int16_t center_row = 0;
  int32_t axis_offset = 0;
  int32_t zoom_box_width = 0;
  int32_t min_zoom_box_width = 2;
  float aspect_ratio = 0.0f;
};

// The flags the menu and mouse callbacks (user-interface thread) share with
// the logic thread. Each is written whole by one thread and read whole by the
// other; the position is stored before a button flag is raised.
struct InteractionState {
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> rotate_colors{true};
  std::atomic<bool> new_case_requested{false};
  std::atomic<bool> left_button_down{false};
  std::atomic<bool> right_button_down{false};
  std::atomic<int32_t> mouse_x{0};
  std::atomic<int32_t> mouse_y{0};
  std::atomic<int32_t> state_menu_number{0};
  // Deep zoom's settings from the View menu (interaction/deep_menu.hpp);
  // the case loop takes them into CaseParameters::deep at the start of a
  // case, the zoom box when the next view is chosen.
  std::atomic<bool> deep_zoom{false};
  std::atomic<int32_t> deep_iteration_limit{0};  // 0: the default rule for the depth
  // Presses of each button so far, counted after the position is stored: a
  // press and release between two polls still tells the zoom box where the
  // button went down.
  std::atomic<uint32_t> left_presses{0};
  std::atomic<uint32_t> right_presses{0};
};

// The user asked to leave the picture or the colour cycling: "&Stop/Zoom
// Picture", "&New Case or Exit" or the left button.
inline bool leave_requested(const InteractionState& state) {
  return state.stop_requested.load() || state.new_case_requested.load() || state.left_button_down.load();
}

// A value validation had to change, for the next showing of the dialog to
// mark: the control and, in a sentence, what was entered and why it changed.
struct FieldNote {
  int control = 0;
  std::string text;
};

// The case loop's own state.
struct CaseLoopState {
  bool picture_complete = false;       // last picture ran to its end, its file still open
  bool recheck = false;                // validation changed something: show the dialog again
  std::string prior_picture_field = std::string(picture_name_length, ' ');
  std::string dialog_status = std::string(dialog_status_length, ' ');
  int32_t dialog_result = 0;
  WindowConfig window_config;
  std::vector<FieldNote> field_notes;  // from the last validation
};

}  // namespace zeno
