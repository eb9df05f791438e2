/*
 * Writes a view's values into the parameter dialog's controls so that validation reads them back
 * as that same view. Each float or double box gets exact_box_text's choice: the dialog's usual
 * form when reading it back gives the identical value, otherwise shortest_text. A deep view with a
 * magnification text puts its three texts in directly and returns early, so the numeric fields are
 * not used for the view boxes.
 */
#include "entry/view_in_dialog.hpp"

#include <cmath>
#include <string>
#include <type_traits>

#include "driver/format.hpp"
#include "driver/view_file.hpp"

namespace zeno {

namespace {

// The dialog's form of `value` when it reads back exactly, else the
// shortest exact text.
template <typename Real>
std::string exact_box_text(Real value, const std::string& dialog_form) {
  Real back{};
  bool read = false;
  if constexpr (std::is_same_v<Real, double>)
    read = read_double(dialog_form, back);
  else
    read = read_float(dialog_form, back);
  // Since -0.0 == 0.0 is true, the comparison alone would accept a form that reads back with the
  // other sign; a NaN never equals itself and so always takes shortest_text.
  if (read && std::signbit(back) == std::signbit(value) && back == value) return dialog_form;
  return shortest_text(value);
}

}  // namespace

void enter_view(Dialog& dialog, const CaseParameters& view) {
  dlg_set(dialog, ctl::resolution_list, view.resolution_code, DlgSelector::state);
  dlg_set(dialog, ctl::sixteen_colors, view.sixteen_colors ? 1 : 0, DlgSelector::state);
  dlg_set(dialog, ctl::colors_236, view.sixteen_colors ? 0 : 1, DlgSelector::state);

  dlg_set(dialog, ctl::escape, view.algorithm_code[0] == 'E' ? 1 : 0, DlgSelector::state);
  dlg_set(dialog, ctl::integer, view.algorithm_code[0] == 'I' ? 1 : 0, DlgSelector::state);
  dlg_set(dialog, ctl::azimuthal, view.algorithm_code[0] == 'A' ? 1 : 0, DlgSelector::state);
  dlg_set(dialog, ctl::border, view.border_enabled ? 1 : 0);
  dlg_set(dialog, ctl::angle, angle_box_text(view.angle));
  dlg_set(dialog, ctl::border_width, exact_box_text(view.border_width, width_box_text(view.border_width)));

  // A deep view whose magnification text is empty falls through to the numeric boxes, so the view
  // boxes are never left blank.
  if (view.deep.enabled && !view.deep.magnification.empty()) {
    // Every digit: with Deep Zoom on, validation keeps the texts as entered.
    dlg_set(dialog, ctl::center_x, view.deep.center_x);
    dlg_set(dialog, ctl::center_y, view.deep.center_y);
    dlg_set(dialog, ctl::magnification, view.deep.magnification);
    return;
  }
  dlg_set(dialog, ctl::center_x, exact_box_text(view.center_x, general_real_form(view.center_x)));
  dlg_set(dialog, ctl::center_y, exact_box_text(view.center_y, general_real_form(view.center_y)));
  dlg_set(dialog, ctl::magnification, exact_box_text(view.magnification, general_real_form(view.magnification)));
}

}  // namespace zeno
