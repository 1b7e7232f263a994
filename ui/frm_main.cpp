/*
 * Runs the main window: two folder boxes with their picker buttons, a start button and a message
 * label. The constructor records each control's place in twips_, and ArrangeControls works out the
 * final places from the client size at load and after each resize. A start hands the two texts to
 * session_, which works on its own thread, while the frames_ timer calls RunFrame to bring its
 * news to the window until the session is no longer active. While a run is active, the pickers and
 * the About box are refused, and closing ends the program.
 */
#include "ui/frm_main.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "compare/run.h"
#include "startup/app_folder.h"
#include "startup/look.h"
#include "startup/platform.h"
#include "ui/frm_about.h"
#include "ui/frm_dir.h"
#include "ui/frm_main_host.h"

namespace mirvel {
namespace {

constexpr float kMargin = 150;
constexpr const char* kListFileName = "TREE.DAT";
constexpr const char* kFirstHint = "Задайте контрольный и контролируемый каталог";

}  // namespace

// The name is appended with no separator, so AppPath has to end with one.
std::string FrmMain::DefaultListPath() { return AppPath() + kListFileName; }

FrmMain::FrmMain(std::string list_path)
    : run_([list_path = std::move(list_path)](RunHost& host) {
        return ComparisonRun(host, list_path).Execute();
      }) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(look::ProgramIcon());
  setFont(look::WindowFont());
  look::PaintWindow(this);

  fraMain = new QFrame(this);
  fraMain->setObjectName(QStringLiteral("fraMain"));
  look::MakeFlatFrame(fraMain);
  fraMain->setFocusPolicy(Qt::NoFocus);

  // A zero in these places is a value that depends on the window's size; ArrangeControls fills it
  // in. The other numbers are kept as given here.
  cmdInp = AddButton("cmdInp", "Контрольный каталог", {120, 360, 2535, 375});
  txtInp = AddTextBox("txtInp", {2760, 360, 0, 375});
  cmdOut = AddButton("cmdOut", "Контролируемый каталог", {120, 960, 2535, 375});
  txtOut = AddTextBox("txtOut", {2760, 960, 0, 375});
  cmdStart = AddButton("cmdStart", "Приступить к сравнению", {0, 3240, 2895, 375});
  cmdAbout = AddButton("cmdAbout", "&О программе", {0, 0, 1455, 375});
  cmdExit = AddButton("cmdExit", "В&ыход", {0, 0, 1455, 375});

  lblMsg = new QLabel(fraMain);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  look::MakeFlatLabel(lblMsg, look::kWhite, look::kBlack);
  // The zero width is worked out in ArrangeControls, as for the text boxes.
  twips_[lblMsg] = {120, 1560, 0, 975};

  // The focus goes round in the order the controls were made.
  setTabOrder(cmdInp, txtInp);
  setTabOrder(txtInp, cmdOut);
  setTabOrder(cmdOut, txtOut);
  setTabOrder(txtOut, cmdStart);
  setTabOrder(cmdStart, cmdAbout);
  setTabOrder(cmdAbout, cmdExit);

  connect(cmdInp, &QPushButton::clicked, this, &FrmMain::cmdInp_Click);
  connect(cmdOut, &QPushButton::clicked, this, &FrmMain::cmdOut_Click);
  connect(cmdStart, &QPushButton::clicked, this, &FrmMain::cmdStart_Click);
  connect(cmdAbout, &QPushButton::clicked, this, &FrmMain::cmdAbout_Click);
  connect(cmdExit, &QPushButton::clicked, this, &FrmMain::cmdExit_Click);
  // Only the interval is set here; the timer runs from an accepted start until the run's end has
  // been delivered.
  frames_.setInterval(RunSession::kFrame);
  connect(&frames_, &QTimer::timeout, this, &FrmMain::RunFrame);

  // Needs every control made and its place recorded, because it arranges them and sets the label's
  // text.
  Form_Load();
  cmdInp->setFocus();
}

// Only records the place; the button is not moved there until ArrangeControls calls Place.
QPushButton* FrmMain::AddButton(const char* name, const char* text, Twips place) {
  auto* button = look::NewPushButton(name, text, fraMain);
  button->setFocusPolicy(Qt::StrongFocus);
  twips_[button] = place;
  return button;
}

QLineEdit* FrmMain::AddTextBox(const char* name, Twips place) {
  auto* box = new QLineEdit(fraMain);
  box->setObjectName(QString::fromLatin1(name));
  look::MakeFlatTextBox(box, look::kLightGreen);
  twips_[box] = place;
  return box;
}

// Looks the control up without adding it to the map; an unknown control gives a default place.
FrmMain::Twips FrmMain::TwipsOf(const QWidget* control) const {
  const auto found = twips_.find(control);
  return found == twips_.end() ? Twips{} : found->second;
}

// Stores the place as well as applying it, so twips_ holds the current layout and the next
// arrangement starts from it.
void FrmMain::Place(QWidget* control, Twips place) {
  twips_[control] = place;
  platform::PlaceControl(control, place.left, place.top, place.width, place.height);
}

void FrmMain::Form_Load() {
  setWindowTitle(QString::fromUtf8(platform::kProgramName));
  // The minimum is set before the window is sized, since a resize makes Form_Resize compare
  // against it.
  MinWidth = 6800;
  MinHeight = 5000;
  platform::SetOuterWidth(this, 6800);
  platform::SetOuterHeight(this, MinHeight);
  // Read back after the outer sizes are set, so that centring goes by the size the window really
  // has.
  platform::SetOuterLeft(this, (platform::ScreenWidth() - platform::OuterWidth(this)) / 2);
  platform::SetOuterTop(this, (platform::ScreenHeight() - platform::OuterHeight(this)) / 2);
  ArrangeControls();
  lblMsg->setText(QString::fromUtf8(kFirstHint));
}

void FrmMain::Form_Resize() {
  // A minimized window keeps its layout; changeEvent calls here again when the state changes back.
  if (isMinimized()) return;
  // Compared in whole pixels, as the window is sized.
  if (platform::PixelsX(platform::OuterWidth(this)) < platform::PixelsX(MinWidth)) {
    platform::SetOuterWidth(this, MinWidth);
  }
  if (platform::PixelsY(platform::OuterHeight(this)) < platform::PixelsY(MinHeight)) {
    platform::SetOuterHeight(this, MinHeight);
  }
  ArrangeControls();
}

// Works from the client size alone, so it can be repeated at any time with the same result. Sizes
// fixed at making are read from twips_, and only the values that depend on the window are
// replaced.
void FrmMain::ArrangeControls() {
  const float w = float(platform::ClientWidth(this));
  const float h = float(platform::ClientHeight(this));
  Place(fraMain, {0, 0, w, h});
  for (QWidget* stretched : {static_cast<QWidget*>(txtInp), static_cast<QWidget*>(txtOut),
                             static_cast<QWidget*>(lblMsg)}) {
    Twips place = twips_[stretched];
    // The left edge stays and the right edge keeps the margin: with w at 6700, a text box at 2760
    // gets a width of 3790, and the label at 120 gets 6430.
    place.width = w - place.left - kMargin;
    Place(stretched, place);
  }
  Twips start = twips_[cmdStart];
  // Centred across the window; its top stays at the 3240 given when it was made.
  start.left = (w - start.width) / 2;
  Place(cmdStart, start);
  Twips about = twips_[cmdAbout];
  about.left = w - about.width - kMargin;
  about.top = h - about.height - kMargin;
  Place(cmdAbout, about);
  Twips exit = twips_[cmdExit];
  // Sits to the left of the About button with one margin between them. With w at 6700 and both
  // buttons 1455 wide, About starts at 5095 and Exit at 3490, so Exit ends at 4945, 150 short of
  // About.
  exit.left = w - exit.width - about.width - 2 * kMargin;
  exit.top = h - exit.height - kMargin;
  Place(cmdExit, exit);
  // These two never move within the window, but still have to be placed once from their recorded
  // values.
  Place(cmdInp, twips_[cmdInp]);
  Place(cmdOut, twips_[cmdOut]);
}

void FrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void FrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Maximizing, minimizing and restoring arrive here as state changes, so the layout is checked
  // again even when no resize comes with them.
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
  // Start gives false while a run is active, and the timer is then left as it is. The session gets
  // a copy of run_, so the same callable serves every later start.
  if (session_.Start(control, controlled, run_)) frames_.start();
}

// One tick of the timer. Frame may stay inside a message box while it delivers the end; a tick
// arriving then finds the session still active, does nothing and leaves the timer running. The
// timer stops once the delivering call has returned.
void FrmMain::RunFrame() {
  FrmMainHost host(this, lblMsg);
  session_.Frame(host);
  if (!session_.Active()) frames_.stop();
}

// Ends the program whether or not a run is active, without waiting for it.
void FrmMain::cmdExit_Click() { platform::EndAtOnce(); }

}  // namespace mirvel
