#include "ui/win32/frm_findings_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <utility>
#include <vector>

#include "compare/windows_text.h"
#include "startup/win32/win_platform.h"
#include "ui/common/findings_layout.h"
#include "ui/common/findings_texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

namespace text = findings_texts;
constexpr wchar_t kClass[] = L"MirvelFindings";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// The timer that takes the check's changes, once a display frame.
constexpr UINT_PTR kFrameTimer = 1;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  native::win::Wide(utf8, wide);
  return wide;
}

}  // namespace

FrmFindingsWin::FrmFindingsWin(HWND owner, RunSession& session, std::string list_path)
    : run_(session, std::move(list_path)) {
  RegisterWindowClass(kClass, &FrmFindingsWin::Proc, kLightGrey, ProgramIcon());
  CreateWindowExW(kExStyle, kClass, L"", kStyle, 0, 0, 0, 0, owner, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = Dpi(hwnd);
  // Made in the tab order.
  lstFindings =
      CreateWindowExW(0, L"LISTBOX", L"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                          LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                      0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(INT_PTR(ids::kLstFindings)),
                      GetModuleHandleW(nullptr), nullptr);
  lblStatus = MakeLabel(hwnd, ids::kLblStatus, "", false, false);
  chkExtras = MakeCheckBox(hwnd, ids::kChkExtras, text::kShowExtras);
  cmdCopy = MakeButton(hwnd, ids::kCmdCopy, text::kCopy);
  cmdSave = MakeButton(hwnd, ids::kCmdSave, text::kSave);
  prgCheck = MakeProgressBar(hwnd, ids::kPrgCheck);
  ShowWindow(prgCheck, SW_HIDE);
  // IDCANCEL: Esc presses it.
  cmdClose = MakeButton(hwnd, IDCANCEL, text::kClose);
  SetFontDeep(hwnd, WindowFont(dpi_));
  Form_Load();
}

FrmFindingsWin::~FrmFindingsWin() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void FrmFindingsWin::Form_Load() {
  SetText(hwnd, text::kCaption);
  SetWindowPos(hwnd, nullptr, 0, 0, Pixels(layout::kFindingsWidth, dpi_),
               Pixels(layout::kFindingsHeight, dpi_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(hwnd, &r);
  const float left = layout::Centred(ScreenWidth(dpi_), Twips(r.right - r.left, dpi_));
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(r.bottom - r.top, dpi_));
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ArrangeControls();
}

void FrmFindingsWin::ArrangeControls() {
  RECT client{};
  GetClientRect(hwnd, &client);
  const layout::FindingsPlaces p =
      layout::ArrangeFindings(Twips(client.right, dpi_), Twips(client.bottom, dpi_));
  const std::pair<HWND, const layout::Twips&> places[] = {{lstFindings, p.lstFindings},
                                                          {lblStatus, p.lblStatus},
                                                          {chkExtras, p.chkExtras},
                                                          {cmdCopy, p.cmdCopy},
                                                          {cmdSave, p.cmdSave},
                                                          {prgCheck, p.prgCheck},
                                                          {cmdClose, p.cmdClose}};
  for (const auto& [control, place] : places) PlaceControl(control, place, dpi_);
  // The columns as tab stops, in dialog units: the path after the kind, the
  // reason at the right.
  const int unit = LOWORD(GetDialogBaseUnits());
  const auto dialog_units = [&](float twips) { return Pixels(twips, dpi_) * 4 / unit; };
  INT stops[] = {dialog_units(layout::kColumnWhatWidth),
                 dialog_units(p.lstFindings.width - layout::kColumnReasonWidth)};
  SendMessageW(lstFindings, LB_SETTABSTOPS, 2, LPARAM(stops));
  InvalidateRect(lstFindings, nullptr, TRUE);
}

bool FrmFindingsWin::Open(const std::string& control_text, const std::string& controlled_text) {
  if (!run_.Start(control_text, controlled_text, *this)) return false;
  SetTimer(hwnd, kFrameTimer, UINT(RunSession::kFrame.count()), nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  SetFocus(lstFindings);
  return true;
}

void FrmFindingsWin::Close() {
  KillTimer(hwnd, kFrameTimer);
  run_.Stop(*this);
  ShowWindow(hwnd, SW_HIDE);
}

LRESULT CALLBACK FrmFindingsWin::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmFindingsWin* self = Owner<FrmFindingsWin>(window, message, l);
  if (self == nullptr || self->cmdClose == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmFindingsWin::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      const RECT outer =
          OuterForClient(Pixels(layout::kFindingsMinClientWidth, dpi_),
                         Pixels(layout::kFindingsMinClientHeight, dpi_), kStyle, kExStyle, dpi_);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {outer.right - outer.left,
                                                          outer.bottom - outer.top};
      return 0;
    }
    case WM_SIZE:
      if (w != SIZE_MINIMIZED) ArrangeControls();
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(HDC(w), TRANSPARENT);
      SetTextColor(HDC(w), GetSysColor(COLOR_WINDOWTEXT));
      return LRESULT(Brush(kLightGrey));
    case WM_CTLCOLORBTN: return LRESULT(Brush(kLightGrey));
    case WM_COMMAND:
      if (LOWORD(w) == ids::kLstFindings) {
        if (HIWORD(w) == LBN_DBLCLK) lstFindings_DblClick();
        return 0;
      }
      if (HIWORD(w) != BN_CLICKED) break;
      switch (LOWORD(w)) {
        case ids::kCmdCopy: cmdCopy_Click(); return 0;
        case ids::kCmdSave: cmdSave_Click(); return 0;
        case ids::kChkExtras:
          run_.ShowExtras(SendMessageW(chkExtras, BM_GETCHECK, 0, 0) == BST_CHECKED, *this);
          return 0;
        case IDCANCEL: Close(); return 0;
      }
      return 0;
    case WM_TIMER:
      if (w == kFrameTimer) {
        run_.Frame(*this);
        if (!run_.Active()) KillTimer(hwnd, kFrameTimer);
      }
      return 0;
    case WM_CLOSE: Close(); return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

void FrmFindingsWin::ShowRows(std::size_t kept) {
  while (std::size_t(SendMessageW(lstFindings, LB_GETCOUNT, 0, 0)) > kept) {
    SendMessageW(lstFindings, LB_DELETESTRING, WPARAM(kept), 0);
  }
  const std::vector<RunFinding>& rows = run_.Model().Rows();
  for (std::size_t row = kept; row < rows.size(); ++row) {
    const auto cells = FindingsModel::Cells(rows[row]);
    std::string line = cells[0] + "\t" + cells[1];
    if (!cells[2].empty()) line += "\t" + cells[2];
    SendMessageW(lstFindings, LB_ADDSTRING, 0, LPARAM(ScreenText(line).c_str()));
  }
}

void FrmFindingsWin::ShowStatus(const std::string& status) { SetText(lblStatus, status); }

void FrmFindingsWin::ShowShare(std::optional<int> percent) {
  if (percent) SendMessageW(prgCheck, PBM_SETPOS, WPARAM(*percent), 0);
  ShowWindow(prgCheck, percent ? SW_SHOWNA : SW_HIDE);
}

// Over the main window: its class answers WM_SETCURSOR from WaitPointer;
// «Различия» keeps the arrow.
void FrmFindingsWin::ShowWaitPointer(bool wait) { SetWaitPointer(wait); }

void FrmFindingsWin::ShowMessage(const std::string& message) {
  MsgBox(message, kMsgExclamation, hwnd);
}

void FrmFindingsWin::cmdCopy_Click() {
  const std::wstring records = Wide(run_.Model().Records());
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  const std::size_t bytes = (records.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), records.c_str(), bytes);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void FrmFindingsWin::cmdSave_Click() {
  std::wstring file = Wide(text::kSaveName);
  file.resize(32768, L'\0');
  const std::wstring filter = Wide(text::kSaveFilter) + L" (*.txt)" + L'\0' + L"*.txt" + L'\0';
  std::wstring title = Wide(text::kSave);
  std::erase(title, L'&');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = hwnd;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileNameW(&dialog)) return;
  std::string path;
  if (native::win::Utf8(file.c_str(), path)) return;
  if (const std::error_code error = run_.Model().Save(path)) {
    MsgBox(std::string(text::kNotSaved) + "\n" + path + "\n" + error.message(), kMsgExclamation,
           hwnd);
  }
}

// The file's folder in the control tree, in Explorer: the path is the
// operation's file, never part of a command line.
void FrmFindingsWin::lstFindings_DblClick() {
  const LRESULT row = SendMessageW(lstFindings, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return;
  const std::wstring folder = Wide(run_.Model().FolderOf(std::size_t(row)));
  ShellExecuteW(hwnd, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace mirvel::win
