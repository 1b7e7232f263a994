/*
 * Builds and shows the About box, a fixed-size dialog whose controls sit at set places. The
 * constructor makes the picture, six labels and the button, then calls Form_Load, which sizes and
 * centres the window, places the button and fills the two labels left empty. ShowAbout makes a new
 * box for each showing, and the box is closed by its button or its frame but not by Esc.
 */
#include "ui/frm_about.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "startup/look.h"
#include "startup/platform.h"
#include "ui/dialog_look.h"

namespace mirvel {
namespace {

const QColor kLightYellow{255, 255, 224};
// Used both to centre the button and to size it, so the two cannot drift apart.
constexpr double kOkWidth = 1095;
constexpr const char* kVersionLine =
    "Версия 1.00                                                     20.11.2000";
constexpr const char* kDescription =
    "Программа для сравнения двух каталогов\n"
    "на совпадение со всеми подкаталогами.";

}  // namespace

FrmAbout::FrmAbout() {
  setObjectName(QStringLiteral("frmAbout"));
  MakeFixedDialog(this, kLightYellow);

  imgAbout = new QLabel(this);
  imgAbout->setObjectName(QStringLiteral("imgAbout"));
  imgAbout->setPixmap(QPixmap::fromImage(look::ProgramPicture()));
  imgAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  platform::PlaceControl(imgAbout, 120, 120, 480, 480);

  // Labels 0 and 5 start empty and get their text in Form_Load.
  AddLabel(0, "", Qt::AlignHCenter, 720, 120, 4575, 255);
  AddLabel(1, "Разработка: команда проекта", Qt::AlignHCenter, 720, 600, 4575, 255);
  AddLabel(2, kVersionLine, Qt::AlignLeft, 120, 1080, 5295, 255);
  AddLabel(3, "Автор: участники проекта «Мирвель»", Qt::AlignLeft, 120, 1440, 4215, 255);
  AddLabel(4, "Сборка для Linux", Qt::AlignLeft, 120, 1860, 4215, 255);
  AddLabel(5, "", Qt::AlignHCenter, 120, 2280, 5175, 615);
  lblAbout[5]->setWordWrap(true);

  cmdOK = new QPushButton(QStringLiteral("&ОК"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // As the default button it also answers Enter, which keyPressEvent passes on to QDialog.
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);

  // Must come after all the controls are made: it places cmdOK and writes to lblAbout.
  Form_Load();
  cmdOK->setFocus();
}

// The index gives both the object name and the slot in lblAbout, so each label needs its own,
// within the array's bounds.
QLabel* FrmAbout::AddLabel(int index, const char* text, Qt::Alignment alignment, double left,
                           double top, double width, double height) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setObjectName(QStringLiteral("lblAbout%1").arg(index));
  // Plain text keeps the version line's run of blanks.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setAutoFillBackground(false);
  platform::PlaceControl(label, left, top, width, height);
  lblAbout[std::size_t(index)] = label;
  return label;
}

void FrmAbout::Form_Load() {
  const QString name = QString::fromUtf8(platform::kProgramName);
  setWindowTitle(QStringLiteral("О программе '") + name + QStringLiteral("'"));
  MinWidth = 5500;
  MinHeight = 4000;
  platform::SetOuterWidth(this, 5500);
  platform::SetOuterHeight(this, MinHeight);
  // Comes after both outer sizes are set, since it fixes the window at the size it has by then.
  platform::FixOuterSize(this);
  // Half of the space left over goes above the window: with a screen height of 16000 and an outer
  // height of 4000, the top is at 6000. The size must therefore be settled first.
  platform::SetOuterTop(this, (platform::ScreenHeight() - platform::OuterHeight(this)) / 2);
  platform::SetOuterLeft(this, (platform::ScreenWidth() - platform::OuterWidth(this)) / 2);
  // From the outer width: the frame's one side puts it right of the centre.
  platform::PlaceControl(cmdOK, (platform::OuterWidth(this) - kOkWidth) / 2, 3120, kOkWidth, 375);
  lblAbout[0]->setText(name);
  lblAbout[5]->setText(QString::fromUtf8(kDescription));
}

void FrmAbout::cmdOK_Click() { close(); }

// QDialog would close the box on Esc, so that key is taken here and the others go on to the base
// class.
void FrmAbout::keyPressEvent(QKeyEvent* event) {
  // Esc closes nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ShowAbout() {
  auto* box = new FrmAbout;
  platform::ShowModal(box);
  // The box has no parent to delete it, so it is handed to Unload once ShowModal returns.
  platform::Unload(box);
}

}  // namespace mirvel
