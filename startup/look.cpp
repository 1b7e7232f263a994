/*
 * Gives Qt widgets a plain, flat look and paints the program's icon in code. The helpers change
 * the widget they are handed through its palette, frame or style sheet, and keep no state. The
 * icon is drawn on a 32 by 32 image, which is then wrapped as a pixmap. Fonts and pixmaps need the
 * GUI application object to exist first.
 */
#include "startup/look.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace mirvel::look {
namespace {

constexpr const char* kFontFamily = "MS Sans Serif";
// At 96 dots per inch this is 8.25 * 96 / 72 = 11 pixels.
constexpr double kFontPoints = 8.25;

// The 16 colours of the picture.
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kOlive = qRgb(128, 128, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);
constexpr QRgb kLime = qRgb(0, 255, 0);
constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kWhiteRgb = qRgb(255, 255, 255);
constexpr QRgb kGrey = qRgb(128, 128, 128);

// A one-pixel outline adds a column and a row to each rectangle, so the folder covers 18 by 16
// pixels from (x, y). The light and grey lines lie just inside the body's outline.
void Folder(QPainter& p, int x, int y) {
  p.setPen(QColor(kOlive));
  p.setBrush(QColor(kYellow));
  p.drawRect(x, y + 2, 17, 13);        // body
  p.drawRect(x, y, 6, 2);              // tab
  p.setPen(QColor(kWhiteRgb));
  p.drawLine(x + 1, y + 3, x + 16, y + 3);
  p.setPen(QColor(kGrey));
  p.drawLine(x + 1, y + 14, x + 16, y + 14);
}

}  // namespace

QFont WindowFont() {
  QFont font;
  // Qt substitutes a missing family silently, so the list is checked first. Size and weight are
  // set after the branch and apply to either font.
  if (QFontDatabase::families().contains(QString::fromLatin1(kFontFamily))) {
    font.setFamily(QString::fromLatin1(kFontFamily));
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSizeF(kFontPoints);
  font.setWeight(QFont::Bold);
  return font;
}

void PaintWindow(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kLightGrey);
  window->setPalette(palette);
  // A child widget does not fill its own background by default, so the palette colour alone might
  // not show.
  window->setAutoFillBackground(true);
}

QPushButton* NewPushButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // In a dialog, push buttons are auto-default and Enter could press one by surprise.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void MakeFlatFrame(QFrame* frame) {
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
}

void MakeFlatTextBox(QLineEdit* box, const QColor& background) {
  box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black;"
                                    " border: 1px solid black; padding: 0 2px; }")
                         .arg(background.name()));
}

void MakeFlatLabel(QLabel* label, const QColor& background, const QColor& text) {
  MakeFlatFrame(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, text);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  // Plain text keeps characters such as < from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
}

QImage ProgramPicture() {
  QImage picture(32, 32, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it must be cleared before painting.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  Folder(p, 1, 3);    // the control tree
  // Drawn second, so it overlaps the first folder; it spans columns 13 to 30 and rows 12 to 27,
  // inside the image.
  Folder(p, 13, 12);  // its copy
  // A check mark over the copy: the two trees agree.
  const QPoint check[] = {{15, 21}, {19, 25}, {29, 14}};
  p.setPen(QPen(QColor(kGreen), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPolyline(check, 3);
  // The same points with a pen of 2 over one of 4 leave a dark green edge around the lime.
  p.setPen(QPen(QColor(kLime), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPolyline(check, 3);
  // The equals sign between the trees.
  p.fillRect(3, 24, 8, 2, QColor(kNavy));
  p.fillRect(3, 28, 8, 2, QColor(kNavy));
  // The painter must let go of the image before it is returned.
  p.end();
  return picture;
}

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramPicture())); }

}  // namespace mirvel::look
