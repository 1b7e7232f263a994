// The program's look: colours, font, flat borders and the icon.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

#include "ui/common/look.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mirvel::look {

// A colour of the look as Qt's.
inline QColor ToQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

// kWindowFont where its face is installed, else the system's sans serif at
// its size and weight.
QFont WindowFont();

// Window background light grey, text in the system window-text colour.
void PaintWindow(QWidget* window);
// A frame with a flat single-line border.
void MakeFlatFrame(QFrame* frame);
// A one-line text box with a flat border and the given background.
void MakeFlatTextBox(QLineEdit* box, Rgb background);
// A label with a flat border, centred word-wrapped lines, plain text.
void MakeFlatLabel(QLabel* label, Rgb background, Rgb text);
// A standard push button, named, that Enter never presses: neither the
// default button nor an automatic one.
QPushButton* NewPushButton(const char* name, const char* text, QWidget* parent);

// The program's 32 x 32 picture, in the 16 standard colours (and
// transparent); the window icon and the About box's picture.
QImage ProgramPicture();
QIcon ProgramIcon();

}  // namespace mirvel::look
