#include "ui/qt/frm_main.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "compare/run.h"
#include "startup/app_folder.h"
#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "ui/common/findings_run.h"
#include "ui/common/findings_texts.h"
#include "ui/common/layout.h"
#include "ui/common/window_run.h"
#include "ui/common/window_texts.h"
#include "ui/qt/frm_about.h"
#include "ui/qt/frm_dir.h"
#include "ui/qt/frm_findings.h"
#include "ui/qt/frm_main_host.h"

namespace mirvel {

FrmMain::FrmMain(std::string list_path)
    : list_path_(std::move(list_path)), run_(WindowRun(list_path_)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(look::ProgramIcon());
  setFont(look::WindowFont());
  look::PaintWindow(this);

  fraMain = new QFrame(this);
  fraMain->setObjectName(QStringLiteral("fraMain"));
  look::MakeFlatFrame(fraMain);
  fraMain->setFocusPolicy(Qt::NoFocus);

  namespace text = window_texts;
  cmdInp = AddButton("cmdInp", text::kCmdInp);
  txtInp = AddTextBox("txtInp");
  cmdOut = AddButton("cmdOut", text::kCmdOut);
  txtOut = AddTextBox("txtOut");
  cmdStart = AddButton("cmdStart", text::kCmdStart);
  cmdAbout = AddButton("cmdAbout", text::kCmdAbout);
  cmdExit = AddButton("cmdExit", text::kCmdExit);
  cmdAll = AddButton("cmdAll", findings_texts::kCmdAll);
  cmdAll->hide();

  lblMsg = new CaptionLabel(fraMain);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  look::MakeFlatLabel(lblMsg, look::kWhite, look::kBlack);

  // The focus goes round in the order the controls were made.
  setTabOrder(cmdInp, txtInp);
  setTabOrder(txtInp, cmdOut);
  setTabOrder(cmdOut, txtOut);
  setTabOrder(txtOut, cmdStart);
  setTabOrder(cmdStart, cmdAbout);
  setTabOrder(cmdAbout, cmdExit);
  setTabOrder(cmdExit, cmdAll);

  connect(cmdInp, &QPushButton::clicked, this, &FrmMain::cmdInp_Click);
  connect(cmdOut, &QPushButton::clicked, this, &FrmMain::cmdOut_Click);
  connect(cmdStart, &QPushButton::clicked, this, &FrmMain::cmdStart_Click);
  connect(cmdAbout, &QPushButton::clicked, this, &FrmMain::cmdAbout_Click);
  connect(cmdExit, &QPushButton::clicked, this, &FrmMain::cmdExit_Click);
  connect(cmdAll, &QPushButton::clicked, this, &FrmMain::cmdAll_Click);
  frames_.setInterval(RunSession::kFrame);
  connect(&frames_, &QTimer::timeout, this, &FrmMain::RunFrame);

  Form_Load();
  cmdInp->setFocus();
}

QPushButton* FrmMain::AddButton(const char* name, const char* text) {
  auto* button = look::NewPushButton(name, text, fraMain);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

QLineEdit* FrmMain::AddTextBox(const char* name) {
  auto* box = new QLineEdit(fraMain);
  box->setObjectName(QString::fromLatin1(name));
  look::MakeFlatTextBox(box, look::kLightGreen);
  return box;
}

void FrmMain::Place(QWidget* control, Twips place) {
  platform::PlaceControl(control, place.left, place.top, place.width, place.height);
}

void FrmMain::Form_Load() {
  setWindowTitle(QString::fromUtf8(window_texts::kProgramName));
  MinWidth = layout::kMainMinWidth;
  MinHeight = layout::kMainMinHeight;
  platform::SetOuterWidth(this, layout::kMainMinWidth);
  platform::SetOuterHeight(this, MinHeight);
  platform::SetOuterLeft(this, layout::Centred(platform::ScreenWidth(), platform::OuterWidth(this)));
  platform::SetOuterTop(this, layout::Centred(platform::ScreenHeight(), platform::OuterHeight(this)));
  ArrangeControls();
  lblMsg->setText(QString::fromUtf8(window_texts::kFirstHint));
}

void FrmMain::Form_Resize() {
  if (isMinimized()) return;
  // Compared in whole pixels, as the window is sized.
  const int width = platform::PixelsX(platform::OuterWidth(this));
  if (layout::AtLeast(width, platform::PixelsX(MinWidth)) != width) {
    platform::SetOuterWidth(this, MinWidth);
  }
  const int height = platform::PixelsY(platform::OuterHeight(this));
  if (layout::AtLeast(height, platform::PixelsY(MinHeight)) != height) {
    platform::SetOuterHeight(this, MinHeight);
  }
  ArrangeControls();
}

void FrmMain::ArrangeControls() {
  const layout::MainPlaces p = layout::ArrangeMain(float(platform::ClientWidth(this)),
                                                   float(platform::ClientHeight(this)));
  Place(fraMain, p.fraMain);
  Place(cmdInp, p.cmdInp);
  Place(txtInp, p.txtInp);
  Place(cmdOut, p.cmdOut);
  Place(txtOut, p.txtOut);
  Place(cmdStart, p.cmdStart);
  Place(cmdAbout, p.cmdAbout);
  Place(cmdExit, p.cmdExit);
  Place(lblMsg, p.lblMsg);
  Place(cmdAll, p.cmdAll);
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void FrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void FrmMain::closeEvent(QCloseEvent* event) {
  // Closing during a run ends the program at once, as the exit button does:
  // the run is not waited for.
  if (Running()) {
    platform::EndAtOnce();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// The picker and the About box are refused during a run: the picker's drive
// change moves the current directory, against which the run resolves
// directories typed as relative, and a modal dialog would stand over the
// run's end.
void FrmMain::cmdInp_Click() {
  if (!Running()) PickDirectory(InpPath, txtInp);
}
void FrmMain::cmdOut_Click() {
  if (!Running()) PickDirectory(OutPath, txtOut);
}
void FrmMain::cmdAbout_Click() {
  if (!Running()) ShowAbout();
}

void FrmMain::cmdStart_Click() {
  // A start during a run is refused: the running run goes on undisturbed.
  const std::string control = platform::ToNative(txtInp->text());
  const std::string controlled = platform::ToNative(txtOut->text());
  if (session_.Start(control, controlled, run_)) {
    // What they show belongs to the run before.
    cmdAll->hide();
    if (frmFindings != nullptr) frmFindings->hide();
    frames_.start();
  }
}

void FrmMain::RunFrame() {
  RunViewQt view(this, lblMsg);
  session_.Frame(view);
  if (session_.Active()) return;
  frames_.stop();
  cmdAll->setVisible(FindingsRun::Offered(session_.Result()));
}

// Refused during a run, as the other buttons are.
void FrmMain::cmdAll_Click() {
  if (Running()) return;
  if (frmFindings == nullptr) frmFindings = new FrmFindings(this, session_, list_path_);
  frmFindings->Open(platform::ToNative(txtInp->text()), platform::ToNative(txtOut->text()));
}

void FrmMain::cmdExit_Click() { platform::EndAtOnce(); }

}  // namespace mirvel
