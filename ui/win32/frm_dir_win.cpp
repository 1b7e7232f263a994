#include "ui/win32/frm_dir_win.h"

#include <algorithm>

#include "startup/win32/win_platform.h"
#include "ui/common/layout.h"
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

std::wstring CurrentDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetCurrentDirectoryW(DWORD(path.size()), path.data());
  if (n > path.size()) {
    path.resize(n);
    n = GetCurrentDirectoryW(n, path.data());
  }
  path.resize(n);
  return path;
}

bool IsRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':'; }

// Without a final "\", except a drive's root.
std::wstring Clean(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

std::wstring Parent(const std::wstring& path) {
  if (IsRoot(path)) return {};
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  return Clean(path.substr(0, slash + 1));
}

std::wstring NameOf(const std::wstring& path) {
  if (IsRoot(path)) return path;
  return path.substr(path.find_last_of(L'\\') + 1);
}

// The subdirectories of folder, in the order names sort for the user; false
// when folder cannot be read.
bool Subdirectories(const std::wstring& folder, std::vector<std::wstring>& names) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileExW(Join(folder, L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_LESS_THAN;
  });
  return true;
}

}  // namespace

FrmDir::FrmDir(HWND owner) : owner_(owner) {
  RegisterWindowClass(kClass, &FrmDir::Proc, kTeal);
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
  OpenNearest(CurrentDirectory());
  Form_Load();
}

FrmDir::~FrmDir() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void FrmDir::Form_Load() {
  // A fixed client area; the outer size is what the frame adds to it.
  const RECT outer = OuterForClient(Pixels(layout::kDirClientWidth, dpi_),
                                    Pixels(layout::kDirClientHeight, dpi_), kStyle, kExStyle, dpi_);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const float left = layout::Centred(ScreenWidth(dpi_), Twips(width, dpi_));
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(height, dpi_));
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FrmDir::Form_Activate() {
  // A tag that no longer opens falls back to a directory above it, then to
  // the current directory.
  if (Tag.empty() || !OpenNearest(Wide(Tag))) OpenNearest(CurrentDirectory());
  SetDrive(path_);
}

bool FrmDir::OpenNearest(std::wstring path) {
  for (path = Clean(path); !path.empty(); path = Parent(path)) {
    if (SetPath(path)) return true;
  }
  return false;
}

bool FrmDir::SetPath(const std::wstring& wanted) {
  std::wstring path = Clean(wanted);
  // A full path: the list shows it from its drive's root down.
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n > full.size()) {
    full.resize(n);
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  }
  if (n == 0) return false;
  full.resize(n);
  path = Clean(full);
  std::vector<std::wstring> names;
  if (!Subdirectories(path, names)) return false;

  std::vector<std::wstring> chain;
  for (std::wstring at = path; !at.empty(); at = Parent(at)) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  entries_.clear();
  for (std::size_t i = 0; i < chain.size(); ++i) entries_.push_back({chain[i], int(i)});
  for (const std::wstring& name : names) entries_.push_back({Join(path, name), int(chain.size())});
  path_ = path;

  SendMessageW(dirBox, WM_SETREDRAW, FALSE, 0);
  SendMessageW(dirBox, LB_RESETCONTENT, 0, 0);
  for (const Entry& e : entries_) {
    const std::wstring line = std::wstring(std::size_t(e.depth) * 2, L' ') + NameOf(e.path);
    SendMessageW(dirBox, LB_ADDSTRING, 0, LPARAM(line.c_str()));
  }
  SendMessageW(dirBox, LB_SETCURSEL, WPARAM(chain.size() - 1), 0);
  SendMessageW(dirBox, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(dirBox, nullptr, TRUE);
  return true;
}

void FrmDir::SetDrive(const std::wstring& path) {
  const std::wstring drive = DriveOf(path);
  const auto found = std::find_if(drives_.begin(), drives_.end(),
                                  [&](const Drive& d) { return DriveOf(d.root) == drive; });
  SendMessageW(drvBox, CB_SETCURSEL, found == drives_.end() ? WPARAM(-1) : WPARAM(found - drives_.begin()), 0);
}

void FrmDir::drvBox_Change() {
  const LRESULT index = SendMessageW(drvBox, CB_GETCURSEL, 0, 0);
  if (index < 0 || std::size_t(index) >= drives_.size()) return;
  const std::wstring root = drives_[std::size_t(index)].root;
  // A drive that does not answer in time counts as not ready; only then is
  // it made current, which may wait on it.
  const bool current =
      DriveReady(root) && SetCurrentDirectoryW(root.substr(0, 2).c_str()) != FALSE;
  // The drive's current directory.
  const bool listed = current && SetPath(CurrentDirectory());
  // A drive that is not ready: back to the list's drive, silently.
  if (!current || !listed) SetDrive(path_);
}

void FrmDir::ShowModal() {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetFocus(drvBox);
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
  RunModal(owner_, done_);
}

LRESULT CALLBACK FrmDir::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmDir* self = Owner<FrmDir>(window, message, l);
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmDir::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kDrvBox:
          if (HIWORD(w) == CBN_SELCHANGE) drvBox_Change();
          return 0;
        case kDirBox:
          if (HIWORD(w) == LBN_DBLCLK) {
            const LRESULT at = SendMessageW(dirBox, LB_GETCURSEL, 0, 0);
            if (at >= 0 && std::size_t(at) < entries_.size()) {
              const std::wstring chosen = entries_[std::size_t(at)].path;
              if (!SetPath(chosen)) SetPath(path_);
              SetDrive(path_);
            }
          }
          return 0;
        case kDirOk:
          Tag = Utf8(path_);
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
  FrmDir dialog(owner);
  if (!remembered.empty()) dialog.Tag = remembered;
  dialog.ShowModal();
  if (picker::TakePick(dialog.Tag, remembered)) SetText(box, remembered);
}

}  // namespace mirvel::win
