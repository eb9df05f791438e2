#include "entry/validate.hpp"

#include <unistd.h>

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

// Makes the directory text current. Fails for an empty text, for a text
// longer than the directory field (cutting it would name another directory)
// and for one with a zero character in it.
bool change_directory(std::string_view text) {
  const std::string_view path = trimmed(text);
  if (path.empty() || path.size() > directory_length || path.find('\0') != std::string_view::npos) return false;
  return ::chdir(std::string(path).c_str()) == 0;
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
// keeps its value and the case is marked for a re-check.
template <typename T>
void read_box(const Dialog& dialog, int id, T& field, bool& recheck) {
  const std::string text = box_text(dialog, id);
  bool ok;
  if constexpr (std::is_same_v<T, double>)
    ok = read_double(text, field);
  else if constexpr (std::is_same_v<T, float>)
    ok = read_float(text, field);
  else
    ok = read_int32(text, field);
  if (!ok) recheck = true;
}

// How much of a view box is read while deep zoom is on: far more than any
// depth needs (10^4900 takes about 4930 digits).
constexpr std::size_t deep_text_read_length = std::size_t{1} << 16;

// With deep zoom on, a view box is read as a decimal text with every digit:
// without the blanks around it; a text that is no decimal number (or fills
// the whole length read) leaves the field's text as it was and asks for a
// re-check; a text beyond its bounds becomes the bound's text, likewise.
void read_deep_box(const Dialog& dialog, int id, DeepText which, std::string& field, bool& recheck) {
  std::string text;
  dlg_get(dialog, id, text, deep_text_read_length);
  const bool cut = !text.empty() && text.back() != ' ';
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (cut || !is_decimal_text(text)) {
    recheck = true;
    return;
  }
  if (clamp_deep_text(which, text)) recheck = true;
  field = text;
}

// Brings `value` into `bounds`, marking the case for a re-check when it had to.
template <typename T>
void keep_within(const Bounds<T>& bounds, T& value, bool& recheck) {
  if (bounds.clamp(value)) recheck = true;
}

}  // namespace

void validate_parameters(const Dialog& parameter_dialog, CaseParameters& params, CaseLoopState& loop) {
  // 1. Directory: the only step that clears recheck.
  std::string directory;
  dlg_get(parameter_dialog, ctl::directory, directory, directory_read_length);
  params.directory = blank_padded(directory, directory_length);
  loop.recheck = !change_directory(directory);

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
    set_picture_size(params, config.x_pixels, config.y_pixels);
    set_granted_colors(params, config.colors);
  }

  // 5. The magnification at which pixels reach the resolution of a double.
  set_magnification_ceiling(params);

  if (params.deep.enabled) {
    // 6 and 7 with deep zoom on: the view as texts, magnifications up to
    // 10^4900; the fields follow the texts.
    read_deep_box(parameter_dialog, ctl::center_x, DeepText::center_x, params.deep.center_x, loop.recheck);
    read_deep_box(parameter_dialog, ctl::center_y, DeepText::center_y, params.deep.center_y, loop.recheck);
    read_deep_box(parameter_dialog, ctl::magnification, DeepText::magnification, params.deep.magnification,
                  loop.recheck);
    round_texts_into_fields(params);
  } else {
    // 6. The view, all three read before any is checked.
    read_box(parameter_dialog, ctl::center_x, params.center_x, loop.recheck);
    read_box(parameter_dialog, ctl::center_y, params.center_y, loop.recheck);
    read_box(parameter_dialog, ctl::magnification, params.magnification, loop.recheck);

    // 7. Bounds, inclusive.
    keep_within(center_x_bounds, params.center_x, loop.recheck);
    keep_within(center_y_bounds, params.center_y, loop.recheck);
    keep_within(magnification_bounds(params), params.magnification, loop.recheck);
  }

  // 8. Border: the width box counts only when Border is checked.
  params.border_enabled = box_state(parameter_dialog, ctl::border, DlgSelector::main) != 0;
  if (params.border_enabled) {
    read_box(parameter_dialog, ctl::border_width, params.border_width, loop.recheck);
    keep_within(border_width_bounds, params.border_width, loop.recheck);
  }

  // 9. Algorithm: the first checked of Escape, Integer, Azimuthal.
  if (box_state(parameter_dialog, ctl::escape) != 0) {
    set_algorithm(params, Algorithm::escape);
  } else if (box_state(parameter_dialog, ctl::integer) != 0) {
    set_algorithm(params, Algorithm::integer);
  } else if (box_state(parameter_dialog, ctl::azimuthal) != 0) {
    // The angle box counts for Azimuthal only; an unreadable one keeps the angle.
    read_box(parameter_dialog, ctl::angle, params.angle, loop.recheck);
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
