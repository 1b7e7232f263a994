/*
 * Turns the look's colours, font and picture data into Qt objects and applies them to widgets that
 * the caller passes in. No state is kept between calls. The icon is built from the same picture
 * that ProgramPicture draws pixel by pixel.
 */
#include "startup/qt/look.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "ui/common/program_picture.h"

namespace mirvel::look {

QFont WindowFont() {
  QFont font;
  const QString face = QString::fromLatin1(kWindowFont.face);
  if (QFontDatabase::families().contains(face)) {
    font.setFamily(face);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  // Set after both branches, so the fallback font gets the same size and weight.
  font.setPointSizeF(kWindowFont.points);
  font.setWeight(QFont::Weight(kWindowFont.weight));
  return font;
}

void PaintWindow(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, ToQColor(kLightGrey));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

QPushButton* NewPushButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
  // it.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void MakeFlatFrame(QFrame* frame) {
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
}

void MakeFlatTextBox(QLineEdit* box, Rgb background) {
  // name() gives the colour as #rrggbb, so 255, 255, 192 becomes #ffffc0 in the style sheet.
  box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black;"
                                    " border: 1px solid black; padding: 0 2px; }")
                         .arg(ToQColor(background).name()));
}

void MakeFlatLabel(QLabel* label, Rgb background, Rgb text) {
  MakeFlatFrame(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, ToQColor(background));
  palette.setColor(QPalette::WindowText, ToQColor(text));
  label->setPalette(palette);
  // Without this the label would not paint its Window colour.
  label->setAutoFillBackground(true);
  // Automatic detection would render text that looks like HTML as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
}

QImage ProgramPicture() {
  // A new QImage holds uninitialised pixels, so the loops must write the transparent ones too.
  QImage image(picture::kSize, picture::kSize, QImage::Format_ARGB32);
  for (int y = 0; y < picture::kSize; ++y) {
    for (int x = 0; x < picture::kSize; ++x) {
      const int index = picture::ColourAt(x, y);
      // A negative index means transparent and must not reach kPalette.
      if (index < 0) {
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
      } else {
        const Rgb c = picture::kPalette[index];
        image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
      }
    }
  }
  return image;
}

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramPicture())); }

}  // namespace mirvel::look
