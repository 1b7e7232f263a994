// What the two dialogs share: their frame and their background.
#pragma once

#include <QColor>

class QDialog;
class QWidget;

namespace mirvel {

// A fixed dialog frame: caption and close box, no minimize or maximize
// button; the dialog's font and the background colour.
void MakeFixedDialog(QDialog* dialog, const QColor& background);

// Keeps the window at the size it has when shown. Once the window manager
// has framed it, the size is taken again, after the platform layer has
// applied the outer size to the real frame.
void KeepShownSize(QWidget* window);

}  // namespace mirvel
