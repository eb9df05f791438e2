#pragma once
// The parameter dialog: builds the dialog object from template 101 and loads
// every control from the case parameters and what the case loop says about
// the previous picture. Running the dialog is the case loop's business; the
// values are read back by validate_parameters.

#include <string>
#include <string_view>
#include <vector>

#include "driver/records.hpp"
#include "platform/dialog.hpp"

namespace zeno {

// The three labels of the message check box (1023).
inline constexpr std::string_view message_enter = "Enter or Confirm Parameters";
inline constexpr std::string_view message_recheck = "*** RE-CHECK PARAMETERS ***";
inline constexpr std::string_view message_save_prefix = "Sa&ve ";

// The failure texts of dialog_status (blank-padded to dialog_status_length).
inline constexpr std::string_view status_init_failed = "Failed to initialize dialog box";
inline constexpr std::string_view status_write_failed = "Failed to write into Dialog Box";

// How the dialog object is created; dlg_init in the program. Tests pass their
// own to reach the failure paths.
using DialogLoader = bool (*)(Dialog& dialog, int template_id);

// Creates `parameter_dialog` afresh and fills it from the case: size,
// colours, algorithm and Border, angle, border width, centre and
// magnification (with deep zoom on, the view's decimal texts as they are);
// the directory box shows the process's current directory.
// `prior_picture_field` is all blanks (first showing, or the last picture was
// not kept open), the re-check marker (validation asked for a re-check) or
// the name of the picture file waiting for the keep decision; see
// prior_picture_field_for. `dialog_status` becomes "OK" or one of the two
// failure texts, blank-padded to dialog_status_length. Only the dialog and
// the status are written.
void fill_parameter_dialog(Dialog& parameter_dialog, const CaseParameters& params,
                           std::string_view prior_picture_field, std::string& dialog_status,
                           DialogLoader load = &dlg_init);

// Marks the controls validation had to change, each with its note (what was
// entered and why it changed). The texts of the controls stay as they are.
void mark_changed_fields(Dialog& parameter_dialog, const std::vector<FieldNote>& notes);

// The click routine of the five radio buttons: unchecks the other buttons of
// the clicked one's group (the clicked button checks itself).
void ZENOBUTTON(Dialog& dialog, int control_id, int event);

}  // namespace zeno
