/*
 * Builds a fixed box and shows it modally. The constructor makes the controls with their first
 * texts, then Form_Load sets the size, centres the box and replaces two label texts. ShowAbout
 * holds the box from its creation to Unload, and the OK button or the title bar ends the modal
 * wait.
 */
#include "ui/qt/frm_about.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "ui/common/layout.h"
#include "ui/common/window_texts.h"
#include "ui/qt/dialog_look.h"

namespace mirvel {
FrmAbout::FrmAbout() {
  setObjectName(QStringLiteral("frmAbout"));
  MakeFixedDialog(this, look::kLightYellow);

  imgAbout = new QLabel(this);
  imgAbout->setObjectName(QStringLiteral("imgAbout"));
  imgAbout->setPixmap(QPixmap::fromImage(look::ProgramPicture()));
  imgAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  platform::PlaceControl(imgAbout, layout::kAboutImage);

  // The index picks the text, the place and the object name alike, so both tables need an entry
  // for each of the six labels.
  for (int i = 0; i < int(lblAbout.size()); ++i) {
    AddLabel(i, window_texts::kAboutLabelsAtMaking[std::size_t(i)]);
  }
  lblAbout[5]->setWordWrap(true);

  cmdOK = new QPushButton(QString::fromUtf8(window_texts::kAboutOk), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);

  // Needs cmdOK and the labels made above, since it places the one and fills two of the others.
  Form_Load();
  cmdOK->setFocus();
}

QLabel* FrmAbout::AddLabel(int index, const char* text) {
  const layout::AboutLabel& at = layout::kAboutLabels[std::size_t(index)];
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setObjectName(QStringLiteral("lblAbout%1").arg(index));
  // Plain text keeps the version line's run of blanks.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(
      (at.align == layout::Align::kCentre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  label->setAutoFillBackground(false);
  platform::PlaceControl(label, at.place);
  lblAbout[std::size_t(index)] = label;
  return label;
}

void FrmAbout::Form_Load() {
  const QString name = QString::fromUtf8(window_texts::kProgramName);
  setWindowTitle(QString::fromUtf8(window_texts::AboutCaption()));
  MinWidth = layout::kAboutWidth;
  MinHeight = layout::kAboutHeight;
  platform::SetOuterWidth(this, layout::kAboutWidth);
  platform::SetOuterHeight(this, MinHeight);
  platform::FixOuterSize(this);
  // The position follows the size because centring reads the outer width and height back from the
  // window.
  platform::SetOuterTop(this, layout::Centred(platform::ScreenHeight(), platform::OuterHeight(this)));
  platform::SetOuterLeft(this, layout::Centred(platform::ScreenWidth(), platform::OuterWidth(this)));
  platform::PlaceControl(cmdOK, layout::AboutOk(float(platform::OuterWidth(this))));
  lblAbout[0]->setText(name);
  lblAbout[5]->setText(QString::fromUtf8(window_texts::kAboutDescription));
}

void FrmAbout::cmdOK_Click() { close(); }

void FrmAbout::keyPressEvent(QKeyEvent* event) {
  // Esc closes nothing.
  if (event->key() == Qt::Key_Escape) {
    // QDialog's own handler would reject the dialog on Esc, so the key is stopped here.
    event->accept();
    return;
  }
  // Enter still reaches QDialog, which clicks the default button cmdOK.
  QDialog::keyPressEvent(event);
}

void ShowAbout() {
  auto* box = new FrmAbout;
  platform::ShowModal(box);
  platform::Unload(box);
}

}  // namespace mirvel
