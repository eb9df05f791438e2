#pragma once
// Reads the closed parameter dialog back into the case parameters: makes the
// entered directory current, reconfigures the default window to the chosen
// size and colours, keeps the view inside the bounds the arithmetic can
// resolve and sets `recheck` whenever something had to be changed.

#include "driver/records.hpp"
#include "platform/dialog.hpp"

namespace zeno {

struct Session;

// `loop.recheck` is cleared when the directory change succeeds and set by
// every later step that has to change a value. A number box whose text does
// not read as a number keeps its field's previous value and sets `recheck`.
// With deep zoom on (params.deep.enabled) the view boxes are read as decimal
// texts with every digit into params.deep, within the centre bounds and
// magnifications from 0.125 to 10^4900, and the fields follow the texts.
// A box holding exactly the dialog's text for the bound its value lies
// beyond takes that bound without a re-check (the seven digits the dialog
// shows for the magnification ceiling read back slightly above it).
// `loop.field_notes` names every control whose value had to change, with
// what was entered and why; the next showing of the dialog marks them.
void validate_parameters(const Dialog& parameter_dialog, CaseParameters& params, CaseLoopState& loop);
void validate_parameters(Session& session);

}  // namespace zeno
