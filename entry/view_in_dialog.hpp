#pragma once
// A view entered into the parameter dialog, as if the user had typed and
// clicked it in: the window's Open View, Paste View, Back, Forward and Recent
// fill the dialog this way, and OK then validates it like any other entry.

#include "driver/records.hpp"
#include "platform/dialog.hpp"

namespace zeno {

// Sets the size list, the colour and algorithm buttons, the Border box and
// the number boxes of `dialog` to `view`. Every number box gets a text the
// number reader reads back as exactly the view's value: the dialog's own
// form where it does (the form fill_parameter_dialog writes), else the
// shortest exact decimal text; a deep view's centre and magnification are
// its decimal texts, every digit. The directory and the message check box
// are left as they are.
void enter_view(Dialog& dialog, const CaseParameters& view);

}  // namespace zeno
