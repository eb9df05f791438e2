#include "entry/validate.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/format.hpp"
#include "driver/session.hpp"
#include "platform/runtime.hpp"
#include "resources/dialog_template.hpp"

namespace zeno {
namespace {

// How much of the directory box is looked at: enough to see that a text is
// longer than the field.
constexpr std::size_t directory_read_length = 4096;

// A text as the user sees it, without the blanks around it.
std::string_view stripped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : trimmed(text.substr(first));
}

std::string quoted(std::string_view text) { return "\u201c" + std::string(text) + "\u201d"; }

// A bound as a person reads it ("0.75", "-2").
std::string plain_number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  return buffer;
}

void note(CaseLoopState& loop, int control, std::string text) {
  loop.field_notes.push_back(FieldNote{control, std::move(text)});
}

// Makes the directory text current. Fails for an empty text, for a text
// longer than the directory field (cutting it would name another directory)
// and for one with a zero character in it; then says why.
bool change_directory(std::string_view text, std::string& why) {
  const std::string_view path = trimmed(text);
  if (path.empty()) {
    why = "The directory box was empty";
    return false;
  }
  if (path.size() > directory_length) {
    why = quoted(path.substr(0, 40)) + "\u2026 is longer than " + std::to_string(directory_length) + " characters";
    return false;
  }
  if (path.find('\0') != std::string_view::npos) {
    why = "The directory named contains a zero character";
    return false;
  }
  if (::chdir(std::string(path).c_str()) == 0) return true;
  why = quoted(path) + " could not be made the output directory (" + std::strerror(errno) + ")";
  return false;
}

std::string box_text(const Dialog& dialog, int id) {
  std::string text;
  dlg_get(dialog, id, text, number_text_length);
  return text;
}

int box_state(const Dialog& dialog, int id, DlgSelector selector = DlgSelector::state) {
  int value = 0;
  dlg_get(dialog, id, value, selector);
  return value;
}

// Reads a number box into `field`; on a text that is no number the field
// keeps its value, the box is marked and the case is marked for a re-check.
// Returns the text as entered, without the blanks around it.
template <typename T>
std::string read_box(const Dialog& dialog, int id, T& field, CaseLoopState& loop) {
  const std::string text = box_text(dialog, id);
  bool ok;
  if constexpr (std::is_same_v<T, double>)
    ok = read_double(text, field);
  else if constexpr (std::is_same_v<T, float>)
    ok = read_float(text, field);
  else
    ok = read_int32(text, field);
  const std::string entered(stripped(text));
  if (!ok) {
    loop.recheck = true;
    note(loop, id,
         (entered.empty() ? std::string("The box was empty") : quoted(entered) + " is not a number") +
             ": the value it held before is back.");
  }
  return entered;
}

// How much of a view box is read while deep zoom is on: far more than any
// depth needs (10^4900 takes about 4930 digits).
constexpr std::size_t deep_text_read_length = std::size_t{1} << 16;

// "X Center lies between -2 and 0.75" with deep zoom on.
std::string deep_bounds_note(DeepText which) {
  const char* const name = which == DeepText::center_x   ? "X Center"
                           : which == DeepText::center_y ? "Y Center"
                                                         : "With Deep Zoom the magnification";
  return std::string(name) + " lies between " + deep_bound_text(which, false) + " and " +
         deep_bound_text(which, true);
}

// With deep zoom on, a view box is read as a decimal text with every digit:
// without the blanks around it; a text that is no decimal number (or fills
// the whole length read) leaves the field's text as it was and asks for a
// re-check; a text beyond its bounds becomes the bound's text, likewise.
// Either way the box is marked with what happened.
void read_deep_box(const Dialog& dialog, int id, DeepText which, std::string& field, CaseLoopState& loop) {
  std::string text;
  dlg_get(dialog, id, text, deep_text_read_length);
  const bool cut = !text.empty() && text.back() != ' ';
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (cut || !is_decimal_text(text)) {
    loop.recheck = true;
    note(loop, id,
         (text.empty() ? std::string("The box was empty")
                       : quoted(cut ? text.substr(0, 40) + "\u2026" : text) + " is not a number") +
             ": the value it held before is back.");
    return;
  }
  const std::string entered = text;
  if (clamp_deep_text(which, text)) {
    loop.recheck = true;
    note(loop, id, deep_bounds_note(which) + ": " + quoted(entered) + " was changed to " + text + ".");
  }
  field = text;
}

// How a bound is written in its box, and what the box is called in a note.
template <typename T>
struct BoxBounds {
  Bounds<T> bounds;
  std::string (*box_form)(T value);
  std::string what;  // "X Center lies between -2 and 0.75"
};

std::string double_form(double v) { return general_real_form(v); }
std::string float_form(float v) { return general_real_form(v); }
std::string width_form(float v) { return std::string(stripped(width_box_text(v))); }

// Brings `value` into its bounds, marking the box and the case for a
// re-check when it had to. A box that holds exactly what the dialog writes
// for the bound the value lies beyond takes that bound and passes: the
// dialog writes the magnification ceiling with seven digits, which read back
// slightly above it, and a value the dialog proposed after a clamp has to
// pass when it is confirmed unchanged.
template <typename T>
void keep_within(const BoxBounds<T>& b, int id, std::string_view entered, T& value, CaseLoopState& loop) {
  if (b.bounds.holds(value)) return;
  const T bound = value > b.bounds.high ? b.bounds.high : b.bounds.low;
  if (entered == b.box_form(bound)) {
    value = bound;
    return;
  }
  b.bounds.clamp(value);
  loop.recheck = true;
  note(loop, id, b.what + ": " + quoted(entered) + " was changed to " + b.box_form(value) + ".");
}

void note_window_change(const CaseParameters& wanted, const CaseParameters& granted, CaseLoopState& loop) {
  if (wanted.width != granted.width || wanted.height != granted.height)
    note(loop, ctl::resolution_list,
         std::to_string(wanted.width) + " x " + std::to_string(wanted.height) +
             " is more than this screen holds: the picture is made " + std::to_string(granted.width) + " x " +
             std::to_string(granted.height) + ".");
  if (wanted.sixteen_colors != granted.sixteen_colors)
    note(loop, ctl::colors_236, "This screen shows fewer than 236 colours: 16 colours are used.");
}

}  // namespace

void validate_parameters(const Dialog& parameter_dialog, CaseParameters& params, CaseLoopState& loop) {
  loop.field_notes.clear();

  // 1. Directory: the only step that clears recheck.
  std::string directory;
  dlg_get(parameter_dialog, ctl::directory, directory, directory_read_length);
  params.directory = blank_padded(directory, directory_length);
  std::string why;
  loop.recheck = !change_directory(directory, why);
  if (loop.recheck) note(loop, ctl::directory, why + ": the output directory stays the one shown.");

  // 2. Colour mode.
  set_color_mode(params, box_state(parameter_dialog, ctl::sixteen_colors) != 0);

  // 3. Resolution. Codes other than 1, 3 and 4 mean 800 x 600 and stay as read.
  set_resolution(params, box_state(parameter_dialog, ctl::resolution_list));

  // 4. The default window in that size and colour count.
  WindowConfig& config = loop.window_config;
  config.x_pixels = static_cast<int16_t>(params.width);
  config.y_pixels = static_cast<int16_t>(params.height);
  config.text_columns = -1;
  config.text_rows = -1;
  config.colors = static_cast<int16_t>(params.last_color_index + 1);
  config.font_size = -1;
  if (!gw_configure_window(config)) {
    // The runtime rewrote the record to what it can give: take that. The
    // picture never exceeds the largest size and has at least one pixel.
    loop.recheck = true;
    gw_configure_window(config);
    const CaseParameters wanted = params;
    set_picture_size(params, config.x_pixels, config.y_pixels);
    set_granted_colors(params, config.colors);
    note_window_change(wanted, params, loop);
  }

  // 5. The magnification at which pixels reach the resolution of a double.
  set_magnification_ceiling(params);

  if (params.deep.enabled) {
    // 6 and 7 with deep zoom on: the view as texts, magnifications up to
    // 10^4900; the fields follow the texts.
    read_deep_box(parameter_dialog, ctl::center_x, DeepText::center_x, params.deep.center_x, loop);
    read_deep_box(parameter_dialog, ctl::center_y, DeepText::center_y, params.deep.center_y, loop);
    read_deep_box(parameter_dialog, ctl::magnification, DeepText::magnification, params.deep.magnification, loop);
    round_texts_into_fields(params);
  } else {
    // 6. The view, all three read before any is checked.
    const std::string x = read_box(parameter_dialog, ctl::center_x, params.center_x, loop);
    const std::string y = read_box(parameter_dialog, ctl::center_y, params.center_y, loop);
    const std::string m = read_box(parameter_dialog, ctl::magnification, params.magnification, loop);

    // 7. Bounds, inclusive.
    const auto lies_between = [](const char* name, const auto& b) {
      return std::string(name) + " lies between " + plain_number(b.low) + " and " + plain_number(b.high);
    };
    keep_within(BoxBounds<double>{center_x_bounds, double_form, lies_between("X Center", center_x_bounds)},
                ctl::center_x, x, params.center_x, loop);
    keep_within(BoxBounds<double>{center_y_bounds, double_form, lies_between("Y Center", center_y_bounds)},
                ctl::center_y, y, params.center_y, loop);
    const Bounds<float> magnifications = magnification_bounds(params);
    const std::string magnification_what =
        params.magnification < magnifications.low
            ? "The magnification is at least " + plain_number(magnifications.low)
            : "At " + std::to_string(params.width) + " pixels across the magnification goes up to " +
                  float_form(magnifications.high) + ", where neighbouring pixels are the smallest step apart";
    keep_within(BoxBounds<float>{magnifications, float_form, magnification_what}, ctl::magnification, m,
                params.magnification, loop);
  }

  // 8. Border: the width box counts only when Border is checked.
  params.border_enabled = box_state(parameter_dialog, ctl::border, DlgSelector::main) != 0;
  if (params.border_enabled) {
    const std::string w = read_box(parameter_dialog, ctl::border_width, params.border_width, loop);
    const std::string width_what =
        params.border_width < border_width_bounds.low
            ? "The width box shows nothing below " + plain_number(border_width_bounds.low)
            : "The border width is at most " + plain_number(border_width_bounds.high) + " pixels";
    keep_within(BoxBounds<float>{border_width_bounds, width_form, width_what}, ctl::border_width, w,
                params.border_width, loop);
  }

  // 9. Algorithm: the first checked of Escape, Integer, Azimuthal.
  if (box_state(parameter_dialog, ctl::escape) != 0) {
    set_algorithm(params, Algorithm::escape);
  } else if (box_state(parameter_dialog, ctl::integer) != 0) {
    set_algorithm(params, Algorithm::integer);
  } else if (box_state(parameter_dialog, ctl::azimuthal) != 0) {
    // The angle box counts for Azimuthal only; an unreadable one keeps the angle.
    read_box(parameter_dialog, ctl::angle, params.angle, loop);
    set_algorithm(params, Algorithm::azimuthal, params.angle);
  } else {
    // No algorithm chosen: it stays, and so does its angle; its border mark
    // follows the Border box below.
    params.algorithm_code[1] = ' ';
  }

  // 10. Border mark.
  mark_border(params);
}

void validate_parameters(Session& session) {
  validate_parameters(session.parameter_dialog, session.params, session.loop);
}

}  // namespace zeno
