/*
 * The main window: two directory boxes, the buttons and a message label, and the run they start.
 * The buttons for picking, starting and the About box first ask Allowed, which depends on whether
 * a run is going on. cmdStart_Click hands both paths to session_, and the frames_ timer then calls
 * RunFrame until the session is no longer active. The same session_ serves the findings window, so
 * its callbacks lock the boxes and set the title for that window's checks too. Sizes are kept in
 * twips and turned into pixels where they are compared.
 */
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
#include "ui/common/main_window.h"
#include "ui/common/progress_texts.h"
#include "ui/common/window_run.h"
#include "ui/common/window_texts.h"
#include "ui/qt/frm_about.h"
#include "ui/qt/frm_dir.h"
#include "ui/qt/frm_findings.h"
#include "ui/qt/frm_main_host.h"

namespace mirvel {
namespace {

using main_window::Answer;
using main_window::Request;

// The order matters: a window can be minimized and maximized at once, and then counts as
// minimized. Full screen is treated as maximized.
main_window::State StateOf(const QWidget* window) {
  if (window->isMinimized()) return main_window::State::kMinimized;
  if (window->isMaximized() || window->isFullScreen()) return main_window::State::kMaximized;
  return main_window::State::kNormal;
}

}  // namespace

// run_ is built from the member, as the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so list_path_ must stay declared before run_.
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
  // Hidden until RunFrame finds that a finished run's result offers it.
  cmdAll->hide();

  lblMsg = new CaptionLabel(fraMain);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  look::MakeFlatLabel(lblMsg, look::kWhite, look::kBlack);
  focus_.emplace(cmdInp);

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
  // The callbacks capture this, so the session must not call them once the window is gone.
  session_.OnActiveChange([this] { RunActiveChanged(); });

  Form_Load();
  cmdInp->setFocus();
  // The share of any run done, «Различия»'s too.
  session_.WatchShare([this](std::optional<int> percent) {
    setWindowTitle(QString::fromUtf8(progress_texts::Caption(percent)));
  });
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

void FrmMain::Form_Load() {
  setWindowTitle(QString::fromUtf8(window_texts::kProgramName));
  // The smallest size is set before the window is sized, because Form_Resize compares against it.
  MinWidth = layout::kMainMinWidth;
  MinHeight = layout::kMainMinHeight;
  platform::SetOuterWidth(this, layout::kMainMinWidth);
  platform::SetOuterHeight(this, MinHeight);
  platform::SetOuterLeft(this, layout::Centred(platform::ScreenWidth(), platform::OuterWidth(this)));
  platform::SetOuterTop(this, layout::Centred(platform::ScreenHeight(), platform::OuterHeight(this)));
  ArrangeControls();
  lblMsg->setText(QString::fromUtf8(window_texts::kFirstHint));
}

// Runs after a change of size or state and lets ResizeFor decide on two things: a new outer size,
// the new places, or both. A corrected size brings another resizeEvent and so this step again,
// which comes to rest once ResizeFor asks for no further size.
void FrmMain::Form_Resize() {
  // Compared in whole pixels, as the window is sized.
  const main_window::ResizeStep step = main_window::ResizeFor(
      StateOf(this),
      {platform::PixelsX(platform::OuterWidth(this)), platform::PixelsY(platform::OuterHeight(this))},
      {platform::PixelsX(MinWidth), platform::PixelsY(MinHeight)});
  if (step.outer) {
    // The step's sizes are in pixels: 400 pixels at 15 twips each are set as 6000.
    platform::SetOuterWidth(this, step.outer->width * platform::TwipsPerPixelX());
    platform::SetOuterHeight(this, step.outer->height * platform::TwipsPerPixelY());
  }
  if (step.arrange) ArrangeControls();
}

void FrmMain::ArrangeControls() {
  const layout::MainPlaces p = layout::ArrangeMain(float(platform::ClientWidth(this)),
                                                   float(platform::ClientHeight(this)));
  platform::PlaceControl(fraMain, p.fraMain);
  platform::PlaceControl(cmdInp, p.cmdInp);
  platform::PlaceControl(txtInp, p.txtInp);
  platform::PlaceControl(cmdOut, p.cmdOut);
  platform::PlaceControl(txtOut, p.txtOut);
  platform::PlaceControl(cmdStart, p.cmdStart);
  platform::PlaceControl(cmdAbout, p.cmdAbout);
  platform::PlaceControl(cmdExit, p.cmdExit);
  platform::PlaceControl(lblMsg, p.lblMsg);
  platform::PlaceControl(cmdAll, p.cmdAll);
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void FrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change of state is handled here as well, since it need not bring a resize event.
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void FrmMain::closeEvent(QCloseEvent* event) {
  // When the answer is to end at once, the event is ignored so that the ordinary close does not
  // run on top of it.
  if (main_window::AnswerTo(Request::kClose, Running()) == Answer::kEndAtOnce) {
    platform::EndAtOnce();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// Only kDo lets a request through; kEndAtOnce counts as a refusal here, and closeEvent deals with
// it itself.
bool FrmMain::Allowed(main_window::Request request) const {
  return main_window::AnswerTo(request, Running()) == Answer::kDo;
}

// Runs a modal dialog and gives the focus back afterwards. The focus has to be noted before open,
// since the dialog takes it, and open must not return until the dialog has closed.
template <typename Open>
void FrmMain::WithDialog(Open open) {
  focus_->Left(focusWidget());
  open();
  focus_->Back()->setFocus();
}

void FrmMain::cmdInp_Click() {
  // InpPath and OutPath are remembered separately, so each button opens its picker at its own last
  // directory.
  if (Allowed(Request::kPick)) WithDialog([this] { PickDirectory(InpPath, txtInp); });
}
void FrmMain::cmdOut_Click() {
  if (Allowed(Request::kPick)) WithDialog([this] { PickDirectory(OutPath, txtOut); });
}
void FrmMain::cmdAbout_Click() {
  if (Allowed(Request::kAbout)) WithDialog(&ShowAbout);
}

void FrmMain::cmdStart_Click() {
  if (!Allowed(Request::kStart)) return;
  const std::string control = platform::ToNative(txtInp->text());
  const std::string controlled = platform::ToNative(txtOut->text());
  // Only an accepted start clears away the earlier results; after a refusal cmdAll and the
  // findings window stay as they were.
  if (session_.Start(control, controlled, run_)) {
    // What they show belongs to the run before.
    cmdAll->hide();
    if (frmFindings != nullptr) frmFindings->hide();
    frames_.start();
  }
}

void FrmMain::RunFrame() {
  // The view is made anew for each frame and lives no longer than it.
  RunViewQt view(this, lblMsg);
  session_.Frame(view);
  // While the run goes on there is nothing more to do. Once it is over, the timer stops and the
  // result, complete only now, decides whether cmdAll appears.
  if (session_.Active()) return;
  frames_.stop();
  cmdAll->setVisible(FindingsRun::Offered(session_.Result()));
}

void FrmMain::RunActiveChanged() {
  // Read-only takes no typing, pasting or dropping; the texts stay selectable.
  const bool read_only = !Allowed(Request::kEdit);
  // Both boxes are set from the same answer, so they lock when a run begins and open again when it
  // ends.
  txtInp->setReadOnly(read_only);
  txtOut->setReadOnly(read_only);
}

// It starts a run: refused as a start is.
void FrmMain::cmdAll_Click() {
  if (!Allowed(Request::kStart)) return;
  // Made at the first click and used again after that. This window is its parent, so Qt deletes it
  // along with this one.
  if (frmFindings == nullptr) frmFindings = new FrmFindings(this, session_, list_path_);
  // The texts are read at the click, so the check takes what the boxes hold now, not what the last
  // run used.
  frmFindings->Open(platform::ToNative(txtInp->text()), platform::ToNative(txtOut->text()));
}

void FrmMain::cmdExit_Click() { platform::EndAtOnce(); }

}  // namespace mirvel
