// What the two dialogs share: their frame and their background.
#pragma once

#include "ui/common/look.h"

class QDialog;

namespace mirvel {

// A fixed dialog frame: caption and close box, no icon, no minimize or
// maximize button; the dialog's font and the background colour.
void MakeFixedDialog(QDialog* dialog, look::Rgb background);

}  // namespace mirvel
