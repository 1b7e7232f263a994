// The program's look: colours, font, flat borders and the icon.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mirvel::look {

inline const QColor kLightGrey{192, 192, 192};
inline const QColor kLightGreen{192, 255, 192};
inline const QColor kWhite{255, 255, 255};
inline const QColor kBlack{0, 0, 0};

// "MS Sans Serif" 8.25 pt bold where installed, else the system's sans serif
// at that size and weight.
QFont WindowFont();

// Window background light grey, text in the system window-text colour.
void PaintWindow(QWidget* window);
// A frame with a flat single-line border.
void MakeFlatFrame(QFrame* frame);
// A one-line text box with a flat border and the given background.
void MakeFlatTextBox(QLineEdit* box, const QColor& background);
// A label with a flat border, centred word-wrapped lines, plain text.
void MakeFlatLabel(QLabel* label, const QColor& background, const QColor& text);
// A standard push button, named, that Enter never presses: neither the
// default button nor an automatic one.
QPushButton* NewPushButton(const char* name, const char* text, QWidget* parent);

// The program's 32 x 32 picture, in the 16 standard colours (and
// transparent); the window icon and the About box's picture.
QImage ProgramPicture();
QIcon ProgramIcon();

}  // namespace mirvel::look
