/*
 * Lets the user choose a directory through a drive list and a directory list kept in step. A new
 * directory reaches the drive list through PathChanged and SetDrive; a new drive reaches the
 * directory list through drvBox_Change. PickDirectory puts the start directory into Tag, the first
 * show opens it, and OK, Cancel or the title bar decides what Tag holds when the modal wait ends.
 */
#include "ui/qt/frm_dir.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "startup/app_folder.h"
#include "startup/qt/drives.h"
#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "ui/common/layout.h"
#include "ui/common/picker_rules.h"
#include "ui/common/window_texts.h"
#include "ui/qt/dialog_look.h"
#include "ui/qt/dir_list_box.h"

namespace mirvel {
FrmDir::FrmDir() {
  setObjectName(QStringLiteral("frmDir"));
  setWindowTitle(QString::fromUtf8(window_texts::kDirCaption));
  MakeFixedDialog(this, look::kTeal);
  setFixedSize(platform::PixelsX(layout::kDirClientWidth),
               platform::PixelsY(layout::kDirClientHeight));

  dirBox = new DirListBox(this);
  dirBox->setObjectName(QStringLiteral("dirBox"));
  platform::PlaceControl(dirBox, layout::kDirBox);

  drives_ = drives::Drives();
  // At least one drive is kept, so SetDrive's fallback to index 0 names a real row.
  if (drives_.empty()) drives_.push_back("/");
  drvBox = new QComboBox(this);
  drvBox->setObjectName(QStringLiteral("drvBox"));
  for (const std::string& drive : drives_) drvBox->addItem(platform::FromNative(drive));
  drvBox->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid black; background: white;"
                                       " color: black; padding: 0 4px; }"));
  platform::PlaceControl(drvBox, layout::kDrvBox);

  cmdOK = AddButton("cmdOK", window_texts::kDirOk, layout::kDirOk);
  cmdCancel = AddButton("cmdCancel", window_texts::kDirCancel, layout::kDirCancel);

  setTabOrder(drvBox, dirBox);
  setTabOrder(dirBox, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  // The current drive and directory until the activation step moves them.
  SetDrive(dirBox->Path());
  dirBox->PathChanged = [this] { SetDrive(dirBox->Path()); };
  // Connected after the list is filled, because adding the first item moves the current index from
  // -1 to 0 and would run drvBox_Change.
  connect(drvBox, &QComboBox::currentIndexChanged, this, &FrmDir::drvBox_Change);
  connect(cmdOK, &QPushButton::clicked, this, &FrmDir::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &FrmDir::cmdCancel_Click);

  Form_Load();
  drvBox->setFocus();
}

QPushButton* FrmDir::AddButton(const char* name, const char* text, const layout::Twips& place) {
  auto* button = look::NewPushButton(name, text, this);
  platform::PlaceControl(button, place);
  return button;
}

std::string FrmDir::Drive() const {
  const int index = drvBox->currentIndex();
  return index < 0 ? std::string() : drives_[std::size_t(index)];
}

void FrmDir::Form_Load() {
  platform::SetOuterLeft(this, layout::Centred(platform::ScreenWidth(), platform::OuterWidth(this)));
  platform::SetOuterTop(this, layout::Centred(platform::ScreenHeight(), platform::OuterHeight(this)));
}

void FrmDir::Form_Activate() {
  // A tag that no longer opens, or lies on a drive that does not answer,
  // falls back to a directory above it, then to the current directory.
  dirBox->Show(picker::OpenNearest(
      Tag, [this](const std::string& path) { return drives::DriveOf(drives_, path); },
      dirBox->Look()));
  // A successful Show has set the drive already through PathChanged; this call also covers one
  // that listed nothing and left the old path.
  SetDrive(dirBox->Path());
}

void FrmDir::SetDrive(const std::string& path) {
  const auto found = std::find(drives_.begin(), drives_.end(), drives::DriveOf(drives_, path));
  // Without this a directory change would come back as a drive change and start another look.
  const QSignalBlocker quiet(drvBox);
  drvBox->setCurrentIndex(found == drives_.end() ? 0 : int(found - drives_.begin()));
}

void FrmDir::drvBox_Change() {
  // A drive that is not ready, or does not answer in time: back to the
  // list's drive, silently.
  const picker::DriveChange change = picker::ChangeDrive(
      Drive(), drives::DriveOf(drives_, dirBox->Path()), dirBox->Look());
  // On success Show moves the drive list itself, through PathChanged, so only a failure needs
  // SetDrive.
  if (!dirBox->Show(change.opened)) SetDrive(change.drive);
}

void FrmDir::cmdOK_Click() {
  // Set before hide(), which ends the modal wait and lets the caller read it.
  Tag = dirBox->Path();
  hide();
}

void FrmDir::cmdCancel_Click() { hide(); }

void FrmDir::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show opens Tag; a later one keeps the directory the list has reached.
  if (activated_) return;
  activated_ = true;
  activating_ = true;
  Form_Activate();
  activating_ = false;
}

void FrmDir::setVisible(bool visible) {
  if (!visible && activating_) {
    // A timer that fires while activation still serves events comes back here and is queued again,
    // until activating_ is false. With this as its context, a deleted dialog drops it.
    QTimer::singleShot(0, this, [this] { hide(); });
    return;
  }
  QDialog::setVisible(visible);
}

void FrmDir::keyPressEvent(QKeyEvent* event) {
  // Esc presses no button and does not close the dialog.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// hide() sends no close event, so Tag survives OK and Cancel.
void FrmDir::closeEvent(QCloseEvent* event) {
  // Closed from the title bar: the dialog goes, and its tag with it.
  Tag.clear();
  QDialog::closeEvent(event);
}

void PickDirectory(std::string& remembered, QLineEdit* box) {
  auto* dialog = new FrmDir;
  // Cancel leaves this value in Tag, so TakePick gets the remembered directory back.
  if (!remembered.empty()) dialog->Tag = remembered;
  platform::ShowModal(dialog);
  if (picker::TakePick(dialog->Tag, remembered)) box->setText(platform::FromNative(remembered));
  platform::Unload(dialog);
}

}  // namespace mirvel
