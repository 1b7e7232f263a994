#include "ui/win32/frm_dir_win.h"

#include <algorithm>

#include "compare/system/native_fs.h"
#include "compare/system/windows_text.h"
#include "startup/win32/win_platform.h"
#include "ui/common/dir_lines.h"
#include "ui/common/layout.h"
#include "ui/common/picker_drive.h"
#include "ui/common/picker_rules.h"
#include "ui/common/window_texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

constexpr wchar_t kClass[] = L"MirvelDir";
using namespace ids;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// How many drives the open drive list shows at once.
constexpr int kDroppedLines = 8;

// The drive a path lies on, such as L"C:\\"; none for a path that is not
// UTF-8.
std::wstring WideDriveOf(const std::string& path) {
  std::wstring wide;
  return native::win::Wide(path, wide) ? std::wstring{} : DriveOf(wide);
}

std::string DriveOfPath(const std::string& path) {
  std::string drive;
  native::win::Utf8(WideDriveOf(path), drive);
  return drive;
}

}  // namespace

FrmDirWin::FrmDirWin(HWND owner)
    : owner_(owner), look_(picker::LookInTime(&ServiceEventsButInput)) {
  RegisterWindowClass(kClass, &FrmDirWin::Proc, kTeal);
  CreateWindowExW(kExStyle, kClass, L"", kStyle, 0, 0, 0, 0, owner, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = Dpi(hwnd);
  SetText(hwnd, window_texts::kDirCaption);
  // Made in the tab order: the focus starts in the drive list.
  drvBox = CreateWindowExW(0, L"COMBOBOX", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                           0, 0, 0, hwnd, reinterpret_cast<HMENU>(INT_PTR(kDrvBox)),
                           GetModuleHandleW(nullptr), nullptr);
  dirBox = CreateWindowExW(0, L"LISTBOX", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER |
                               LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                           0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(INT_PTR(kDirBox)),
                           GetModuleHandleW(nullptr), nullptr);
  cmdOK = MakeButton(hwnd, kDirOk, window_texts::kDirOk);
  cmdCancel = MakeButton(hwnd, kDirCancel, window_texts::kDirCancel);
  SetFontDeep(hwnd, WindowFont(dpi_));

  // The drive field's own height comes from the font; the rest drops down.
  layout::Twips drive = layout::kDrvBox;
  drive.height *= kDroppedLines;
  PlaceControl(drvBox, drive, dpi_);
  PlaceControl(dirBox, layout::kDirBox, dpi_);
  PlaceControl(cmdOK, layout::kDirOk, dpi_);
  PlaceControl(cmdCancel, layout::kDirCancel, dpi_);

  drives_ = Drives();
  for (const Drive& d : drives_) {
    SendMessageW(drvBox, CB_ADDSTRING, 0, LPARAM(DriveText(d).c_str()));
  }
  // The current drive and directory until the activation step moves them.
  Show(picker::OpenNearest({}, &DriveOfPath, look_));
  SetDrive(path_);
  Form_Load();
}

FrmDirWin::~FrmDirWin() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void FrmDirWin::Form_Load() {
  // A fixed client area; the outer size is what the frame adds to it.
  const RECT outer = OuterForClient(Pixels(layout::kDirClientWidth, dpi_),
                                    Pixels(layout::kDirClientHeight, dpi_), kStyle, kExStyle, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const float left = layout::Centred(ScreenWidth(dpi_), Twips(width, dpi_));
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(height, dpi_));
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FrmDirWin::Form_Activate() {
  // A tag that no longer opens, or lies on a drive that does not answer,
  // falls back to a directory above it, then to the current directory.
  Show(picker::OpenNearest(Tag, &DriveOfPath, look_));
  SetDrive(path_);
}

bool FrmDirWin::Show(const picker::DirView& view) {
  if (!view.listed) return false;
  path_ = view.path;
  const picker::DirLines lines = picker::LinesOf(view);
  lines_ = lines.lines;
  SendMessageW(dirBox, WM_SETREDRAW, FALSE, 0);
  SendMessageW(dirBox, LB_RESETCONTENT, 0, 0);
  for (const picker::DirLine& line : lines_) {
    const std::wstring text = std::wstring(std::size_t(line.depth) * 2, L' ') + ScreenText(line.name);
    SendMessageW(dirBox, LB_ADDSTRING, 0, LPARAM(text.c_str()));
  }
  open_line_ = lines.open;
  SendMessageW(dirBox, LB_SETCURSEL, WPARAM(open_line_), 0);
  SendMessageW(dirBox, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(dirBox, nullptr, TRUE);
  return true;
}

void FrmDirWin::SetDrive(const std::string& path) {
  const std::wstring drive = WideDriveOf(path);
  const auto found = std::find_if(drives_.begin(), drives_.end(),
                                  [&](const Drive& d) { return DriveOf(d.root) == drive; });
  SendMessageW(drvBox, CB_SETCURSEL,
               found == drives_.end() ? WPARAM(-1) : WPARAM(found - drives_.begin()), 0);
}

void FrmDirWin::drvBox_Change() {
  const LRESULT index = SendMessageW(drvBox, CB_GETCURSEL, 0, 0);
  if (index < 0 || std::size_t(index) >= drives_.size()) return;
  // "C:" names the drive's current directory. A drive that is not ready, or
  // does not answer in time: back to the list's drive, silently.
  std::string chosen;
  native::win::Utf8(drives_[std::size_t(index)].root.substr(0, 2), chosen);  // a letter, ":"
  const picker::DriveChange change = picker::ChangeDrive(chosen, DriveOfPath(path_), look_);
  if (!Show(change.opened)) SetDrive(change.drive);
}

void FrmDirWin::ShowModal() {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetFocus(drvBox);
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
  RunModal(owner_, done_);
}

LRESULT CALLBACK FrmDirWin::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmDirWin* self = Owner<FrmDirWin>(window, message, l);
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmDirWin::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kDrvBox:
          if (HIWORD(w) == CBN_SELCHANGE) drvBox_Change();
          return 0;
        case kDirBox:
          if (HIWORD(w) == LBN_DBLCLK) {
            const LRESULT at = SendMessageW(dirBox, LB_GETCURSEL, 0, 0);
            // A directory that cannot be listed stays closed.
            if (at >= 0 && std::size_t(at) < lines_.size() &&
                !Show(look_(lines_[std::size_t(at)].path, false))) {
              SendMessageW(dirBox, LB_SETCURSEL, WPARAM(open_line_), 0);
            }
          }
          return 0;
        case kDirOk:
          Tag = path_;
          done_ = true;
          ShowWindow(hwnd, SW_HIDE);
          return 0;
        case kDirCancel:
          done_ = true;
          ShowWindow(hwnd, SW_HIDE);
          return 0;
      }
      // Enter in a list (IDOK) and Esc (IDCANCEL) press no button.
      return 0;
    case WM_CLOSE:
      // Closed from the title bar: the dialog goes, and its tag with it.
      Tag.clear();
      done_ = true;
      ShowWindow(hwnd, SW_HIDE);
      return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

void PickDirectory(HWND owner, std::string& remembered, HWND box) {
  FrmDirWin dialog(owner);
  if (!remembered.empty()) dialog.Tag = remembered;
  dialog.ShowModal();
  if (picker::TakePick(dialog.Tag, remembered)) SetText(box, remembered);
}

}  // namespace mirvel::win
