/*
 * Maps each control id of the parameter dialog to a short readable name, so a test case about one
 * control prints and is named by a word rather than a number.
 */
#pragma once
// The names of the parameter dialog's controls, for printing test cases
// that are about one control ("azimuthal" rather than 1015).

#include <string>

#include "resources/dialog_template.hpp"

namespace zeno::test {

// Every ctl constant listed here must have its own value, because two case labels with the same
// value do not compile.
inline std::string control_name(int id) {
  switch (id) {
    case ctl::ok: return "ok";
    case ctl::resolution_list: return "resolution_list";
    case ctl::center_x: return "center_x";
    case ctl::zoom_group: return "zoom_group";
    case ctl::sixteen_colors: return "sixteen_colors";
    case ctl::colors_236: return "colors_236";
    case ctl::x_label: return "x_label";
    case ctl::center_y: return "center_y";
    case ctl::y_label: return "y_label";
    case ctl::magnification: return "magnification";
    case ctl::magnification_label: return "magnification_label";
    case ctl::algorithm_group: return "algorithm_group";
    case ctl::border: return "border";
    case ctl::escape: return "escape";
    case ctl::integer: return "integer";
    case ctl::azimuthal: return "azimuthal";
    case ctl::angle: return "angle";
    case ctl::border_width: return "border_width";
    case ctl::angle_label: return "angle_label";
    case ctl::width_label: return "width_label";
    case ctl::exit: return "exit";
    case ctl::message: return "message";
    case ctl::directory: return "directory";
    case ctl::directory_label: return "directory_label";
    case ctl::output_group: return "output_group";
    case ctl::size_label: return "size_label";
    case ctl::help: return "help";
    // An id that matches none of the cases still gets a stable name made only of letters, digits
    // and underscores ("control_" followed by the decimal id), so it stays usable as a test name.
    default: return "control_" + std::to_string(id);
  }
}

}  // namespace zeno::test
