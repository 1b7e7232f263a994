/*
 * Builds the main window, lays its controls out for the current DPI and turns clicks into checks
 * carried out by one run session. Messages reach Handle through Proc, and most clicks first ask
 * main_window::AnswerTo whether the session's state allows them. A run started here is followed by
 * a timer: each tick hands the session a View, through which captions, message boxes and the wait
 * pointer come back to the window. The findings window gets the same session, so the boxes'
 * read-only state and the share in the title and on the taskbar follow its runs too.
 */
#include "ui/win32/frm_main_win.h"

#include <utility>

#include "compare/texts.h"
#include "startup/win32/win_platform.h"
#include "ui/common/caption_fit.h"
#include "ui/common/findings_run.h"
#include "ui/common/findings_texts.h"
#include "ui/common/layout.h"
#include "ui/common/main_window.h"
#include "ui/common/progress_texts.h"
#include "ui/common/run_session.h"
#include "ui/common/window_run.h"
#include "ui/common/window_texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/frm_about_win.h"
#include "ui/win32/frm_dir_win.h"
#include "ui/win32/frm_findings_win.h"
#include "ui/win32/taskbar_win.h"
#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

constexpr wchar_t kClass[] = L"MirvelMain";
using namespace ids;

// The timer that takes a run's changes, once a display frame.
constexpr UINT_PTR kFrameTimer = 1;

using main_window::Answer;
using main_window::Request;

// A directory box's colours, editable or not.
LRESULT BoxColours(HDC dc) {
  // The text's background and the returned brush need the same colour: the brush fills the box,
  // while SetBkColor fills behind the letters.
  SetBkColor(dc, kLightGreen);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return LRESULT(Brush(kLightGreen));
}

}  // namespace

// What the main window shows of a run, on the window's thread.
class FrmMainWin::View final : public RunView {
 public:
  explicit View(FrmMainWin& window) : window_(window) {}

  void ShowCaption(const std::string& text) override { window_.ShowCaption(text); }
  void PaintCaptionNow() override {
    // RDW_UPDATENOW paints before the call returns; an ordinary repaint would wait until the
    // message loop is idle.
    RedrawWindow(window_.lblMsg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  void ShowWaitPointer(bool wait) override { SetWaitPointer(wait); }
  void ShowMessage(const std::string& text) override {
    MsgBox(text, kMsgExclamation, window_.hwnd);
  }

 private:
  FrmMainWin& window_;
};

// Members are initialised in the order of their declaration, so list_path_ is filled before run_
// is made from it. WindowRun must read the member, as the parameter has been moved from by then.
FrmMainWin::FrmMainWin(std::string list_path)
    : list_path_(std::move(list_path)), run_(WindowRun(list_path_)) {
  RegisterWindowClass(kClass, &FrmMainWin::Proc, kLightGrey, ProgramIcon());
  // The returned handle is not needed: this travels as the create parameter, and Owner sets hwnd
  // from it during WM_NCCREATE.
  CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = Dpi(hwnd);
  MakeControls();
  // Has to hold a value before the window is first activated, since WM_ACTIVATE uses it unchecked.
  focus_.emplace(cmdInp);
  session_.OnActiveChange([this] { RunActiveChanged(); });
  Form_Load();
  // Made before the share is watched, because the callback below uses it unchecked. Handle can run
  // earlier and so tests it for null.
  taskbar_ = std::make_unique<TaskbarProgress>(hwnd);
  // The share of any run done, «Различия»'s too.
  session_.WatchShare([this](std::optional<int> percent) {
    SetText(hwnd, progress_texts::Caption(percent));
    taskbar_->Show(percent);
  });
}

// Defined here, where FrmFindingsWin and TaskbarProgress are complete types, as unique_ptr needs
// them to be in order to delete them. Members go in reverse order, so findings_ is gone before the
// session_ it was given.
FrmMainWin::~FrmMainWin() = default;

void FrmMainWin::MakeControls() {
  namespace text = window_texts;
  // From this assignment on, Proc passes the window's messages to Handle.
  fraMain = MakeFrame(hwnd, kFraMain);
  // Made in the tab order.
  cmdInp = MakeButton(fraMain, kCmdInp, text::kCmdInp);
  txtInp = MakeTextBox(fraMain, kTxtInp);
  cmdOut = MakeButton(fraMain, kCmdOut, text::kCmdOut);
  txtOut = MakeTextBox(fraMain, kTxtOut);
  cmdStart = MakeButton(fraMain, kCmdStart, text::kCmdStart);
  cmdAbout = MakeButton(fraMain, kCmdAbout, text::kCmdAbout);
  cmdExit = MakeButton(fraMain, kCmdExit, text::kCmdExit);
  cmdAll = MakeButton(fraMain, kCmdAll, findings_texts::kCmdAll);
  // MakeButton makes its control visible, so this one is hidden until RunFrame finds a result that
  // offers findings.
  ShowWindow(cmdAll, SW_HIDE);
  lblMsg = MakeLabel(fraMain, kLblMsg, "", true, true);
  SetFontDeep(hwnd, WindowFont(dpi_));
}

RECT FrmMainWin::Outer() const {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

void FrmMainWin::Form_Load() {
  SetText(hwnd, window_texts::kProgramName);
  MinWidth = layout::kMainMinWidth;
  MinHeight = layout::kMainMinHeight;
  SetWindowPos(hwnd, nullptr, 0, 0, Pixels(layout::kMainMinWidth, dpi_), Pixels(MinHeight, dpi_),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Measured after the sizing, so that centring uses the size the window really got.
  const RECT r = Outer();
  const float left = layout::Centred(ScreenWidth(dpi_), Twips(r.right - r.left, dpi_));
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(r.bottom - r.top, dpi_));
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Called even though sizing may have done it already: WM_SIZE comes only when the size changes,
  // and the label needs its size before the first caption is fitted.
  ArrangeControls();
  ShowCaption(window_texts::kFirstHint);
}

void FrmMainWin::Show() {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  SetFocus(cmdInp);
}

// Passes the outer size and the minimum, both in pixels at the current DPI, to ResizeFor, which
// asks for a corrected size, for a new arrangement or for neither.
void FrmMainWin::Form_Resize(WPARAM kind) {
  const main_window::State state = kind == SIZE_MINIMIZED   ? main_window::State::kMinimized
                                   : kind == SIZE_MAXIMIZED ? main_window::State::kMaximized
                                                            : main_window::State::kNormal;
  const RECT r = Outer();
  const main_window::ResizeStep step =
      main_window::ResizeFor(state, {r.right - r.left, r.bottom - r.top},
                             {Pixels(MinWidth, dpi_), Pixels(MinHeight, dpi_)});
  if (step.outer) {
    // The nested pass finds the size within bounds and lays out.
    SetWindowPos(hwnd, nullptr, 0, 0, step.outer->width, step.outer->height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (step.arrange) ArrangeControls();
}

void FrmMainWin::ArrangeControls() {
  RECT client{};
  GetClientRect(hwnd, &client);
  const layout::MainPlaces p =
      layout::ArrangeMain(Twips(client.right, dpi_), Twips(client.bottom, dpi_));
  // The frame fills the client area to the last pixel, whatever the rounding.
  SetWindowPos(fraMain, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  const std::pair<HWND, const layout::Twips&> places[] = {
      {cmdInp, p.cmdInp},     {txtInp, p.txtInp},     {cmdOut, p.cmdOut},
      {txtOut, p.txtOut},     {cmdStart, p.cmdStart}, {cmdAbout, p.cmdAbout},
      {cmdExit, p.cmdExit},   {lblMsg, p.lblMsg},     {cmdAll, p.cmdAll}};
  for (const auto& [control, place] : places) PlaceControl(control, place, dpi_);
  RECT label{};
  GetClientRect(lblMsg, &label);
  // The whole caption is fitted anew from caption_, so a label that has grown can show again what
  // was shortened before.
  if (caption_.SetSize(label.right, label.bottom)) {
    // Whole: moving a control keeps its old pixels where they still lie.
    SetText(lblMsg, caption_.Shown([this](const std::string& text) { return CaptionFits(text); }));
    InvalidateRect(lblMsg, nullptr, TRUE);
  }
}

// Leaves the label alone when caption_ reports nothing new. Otherwise CaptionFits is handed over
// as the test for which form of the text the label can take.
void FrmMainWin::ShowCaption(const std::string& text) {
  if (!caption_.SetText(text)) return;
  // A text too long for the label shows with its path shortened, so that
  // the verdict on its last line is never cut off.
  SetText(lblMsg, caption_.Shown([this](const std::string& shown) { return CaptionFits(shown); }));
}

bool FrmMainWin::CaptionFits(const std::string& text) const {
  // Wrapped at words as the label wraps it.
  RECT client{};
  GetClientRect(lblMsg, &client);
  HDC dc = GetDC(lblMsg);
  // A fresh device context carries the system font, so the label's own is selected for measuring
  // and the old one put back before release.
  const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(lblMsg, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, client.right, 0};
  const std::wstring wide = ScreenText(text);
  DrawTextW(dc, wide.c_str(), int(wide.size()), &needed,
            DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(lblMsg, dc);
  // DT_CALCRECT draws nothing: it extends the height to the last line, and the width only when a
  // single word is too wide. Both are checked for that reason: in a label 300 pixels wide, an
  // unbroken word of 340 gives right = 340 and fails, even on one line.
  return needed.bottom <= client.bottom && needed.right <= client.right;
}

void FrmMainWin::SetDpi(int dpi) {
  dpi_ = dpi;
  SetFontDeep(hwnd, WindowFont(dpi_));
}

LRESULT CALLBACK FrmMainWin::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmMainWin* self = Owner<FrmMainWin>(window, message, l);
  // Messages arrive while CreateWindowExW is still at work. Before WM_NCCREATE no object is stored
  // yet, and before MakeControls there are no controls to handle, so both cases get the default
  // treatment.
  if (self == nullptr || self->fraMain == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmMainWin::Handle(UINT message, WPARAM w, LPARAM l) {
  // The number is registered at run time and so cannot be a case label below.
  if (taskbar_ && message == TaskbarProgress::ButtonMadeMessage()) {
    taskbar_->ButtonMade();
    return 0;
  }
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(l);
      info->ptMinTrackSize = {Pixels(MinWidth, dpi_), Pixels(MinHeight, dpi_)};
      return 0;
    }
    case WM_SIZE:
      Form_Resize(w);
      return 0;
    case WM_ACTIVATE:
      // A window's focus is its own to keep: after a dialog or a box, or
      // another program, it goes back to the control that had it.
      if (LOWORD(w) == WA_INACTIVE) {
        // IsChild also finds controls nested in the frame. Focus held by anything else is noted as
        // null.
        const HWND had = GetFocus();
        focus_->Left(had != nullptr && IsChild(hwnd, had) ? had : nullptr);
      } else if (HIWORD(w) == 0) {  // not while minimized
        SetFocus(focus_->Back());
      }
      // DefWindowProcW is left out, as it would put the focus on the window itself.
      return 0;
    case WM_DPICHANGED: {
      // Comes before the move, whose WM_SIZE and WM_GETMINMAXINFO are answered with dpi_.
      SetDpi(HIWORD(w));
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CTLCOLOREDIT:
      return BoxColours(HDC(w));
    case WM_CTLCOLORSTATIC:
      // A read-only box asks here, and keeps its look.
      if (HWND(l) == txtInp || HWND(l) == txtOut) return BoxColours(HDC(w));
      if (HWND(l) == lblMsg) {
        SetBkColor(HDC(w), kWhite);
        SetTextColor(HDC(w), kBlack);
        return LRESULT(Brush(kWhite));
      }
      break;
    case WM_CTLCOLORBTN:
      return LRESULT(Brush(kLightGrey));
    case WM_SETCURSOR:
      // Child controls offer this message to their parent first, so returning TRUE keeps the wait
      // pointer over them as well.
      if (WaitPointer()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(w) != BN_CLICKED) break;
      switch (LOWORD(w)) {
        case kCmdInp: cmdInp_Click(); return 0;
        case kCmdOut: cmdOut_Click(); return 0;
        case kCmdStart: cmdStart_Click(); return 0;
        case kCmdAbout: cmdAbout_Click(); return 0;
        case kCmdAll: cmdAll_Click(); return 0;
        case kCmdExit: EndAtOnce();
      }
      return 0;
    case WM_TIMER:
      if (w == kFrameTimer) RunFrame();
      return 0;
    case WM_CLOSE:
      // Either the run's state calls for EndAtOnce, or the window is destroyed and WM_DESTROY
      // posts the quit message that ends the message loop.
      if (main_window::AnswerTo(Request::kClose, session_.Active()) == Answer::kEndAtOnce) {
        EndAtOnce();
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

// Only kDo counts as leave; every other answer, kEndAtOnce included, makes the click do nothing.
bool FrmMainWin::Allowed(main_window::Request request) const {
  return main_window::AnswerTo(request, session_.Active()) == Answer::kDo;
}

void FrmMainWin::cmdInp_Click() {
  if (Allowed(Request::kPick)) PickDirectory(hwnd, InpPath, txtInp);
}

void FrmMainWin::cmdOut_Click() {
  if (Allowed(Request::kPick)) PickDirectory(hwnd, OutPath, txtOut);
}

void FrmMainWin::cmdAbout_Click() {
  if (Allowed(Request::kAbout)) ShowAbout(hwnd);
}

void FrmMainWin::cmdStart_Click() {
  if (!Allowed(Request::kStart)) return;
  // A box holding a lone surrogate names no folder: the check is not made.
  std::string control, controlled;
  const std::error_code control_error = TextOf(txtInp, control);
  const std::error_code controlled_error = TextOf(txtOut, controlled);
  if (control_error || controlled_error) {
    // Both boxes are read first, but one message is shown: when both fail, it names the control
    // side.
    const bool control_side = bool(control_error);
    SetText(lblMsg, texts::kNotCompared);
    MsgBox(UnnamedFolderText(control_side, control_side ? control_error : controlled_error),
           kMsgExclamation, hwnd);
    return;
  }
  // A refused start changes nothing: the earlier result's button and findings window stay as they
  // are.
  if (session_.Start(control, controlled, run_)) {
    // What they show belongs to the run before.
    ShowWindow(cmdAll, SW_HIDE);
    if (findings_) ShowWindow(findings_->hwnd, SW_HIDE);
    SetTimer(hwnd, kFrameTimer, UINT(RunSession::kFrame.count()), nullptr);
  }
}

// Frame comes before the question whether the run is active, so the tick that sees the end has
// already passed its changes to the window. Only then does the timer stop and the result decide
// about cmdAll.
void FrmMainWin::RunFrame() {
  View view(*this);
  session_.Frame(view);
  if (session_.Active()) return;
  KillTimer(hwnd, kFrameTimer);
  ShowWindow(cmdAll, FindingsRun::Offered(session_.Result()) ? SW_SHOWNA : SW_HIDE);
}

// Allowed reads the session's state, so the session must have changed it before calling here.
void FrmMainWin::RunActiveChanged() {
  // Read-only takes no typing, pasting, cutting or undoing.
  const BOOL read_only = !Allowed(Request::kEdit);
  for (HWND box : {txtInp, txtOut}) SendMessageW(box, EM_SETREADONLY, read_only, 0);
}

// It starts a run: refused as a start is.
void FrmMainWin::cmdAll_Click() {
  if (!Allowed(Request::kStart)) return;
  std::string control, controlled;
  if (TextOf(txtInp, control) || TextOf(txtOut, controlled)) return;
  // Made at the first click and kept for later ones. No timer is set here: this window's frame
  // timer serves only runs begun by cmdStart.
  if (!findings_) findings_ = std::make_unique<FrmFindingsWin>(hwnd, session_, list_path_);
  findings_->Open(control, controlled);
}

}  // namespace mirvel::win
