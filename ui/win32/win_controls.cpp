/*
 * Makes child controls and window classes from USER32 parts, and carries text between UTF-8 and
 * the wide characters Windows holds. Apart from the frame, the controls go through Make, which
 * creates them visible but with no size, so the caller has to place them.
 */
#include "ui/win32/win_controls.h"

#include <commctrl.h>

#include "compare/system/windows_text.h"
#include "startup/win32/win_platform.h"

namespace mirvel::win {
namespace {

HWND Make(const wchar_t* kind, const std::string& text, DWORD style, HWND parent, int id) {
  return CreateWindowExW(0, kind, ScreenText(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr),
                         nullptr);
}

}  // namespace

HWND MakeButton(HWND parent, int id, const char* text, bool default_button) {
  return Make(L"BUTTON", text,
              WS_TABSTOP | (default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), parent, id);
}

HWND MakeTextBox(HWND parent, int id) {
  return Make(L"EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, parent, id);
}

HWND MakeLabel(HWND parent, int id, const char* text, bool centred, bool border) {
  // Centred lines wrap at word boundaries; a left-aligned line is cut at the
  // label's edge, never wrapped.
  return Make(L"STATIC", text,
              SS_NOPREFIX | (centred ? SS_CENTER : SS_LEFTNOWORDWRAP) | (border ? WS_BORDER : 0),
              parent, id);
}

HWND MakeCheckBox(HWND parent, int id, const char* text) {
  return Make(L"BUTTON", text, WS_TABSTOP | BS_AUTOCHECKBOX, parent, id);
}

HWND MakeProgressBar(HWND parent, int id) {
  // A local static is initialised once, so the progress bar's class is registered on the first
  // call, before a bar is created from it.
  static const bool registered = [] {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  (void)registered;
  HWND bar = Make(PROGRESS_CLASSW, "", 0, parent, id);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  return bar;
}

HWND MakeFrame(HWND parent, int id) {
  // WS_EX_CONTROLPARENT lets Tab reach the controls inside, and WS_CLIPCHILDREN keeps the frame's
  // fill from painting over them.
  return CreateWindowExW(WS_EX_CONTROLPARENT, FrameClass(), L"",
                         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC proc, COLORREF background, HICON icon) {
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof(kind);
  kind.lpfnWndProc = proc;
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  kind.hbrBackground = Brush(background);
  kind.lpszClassName = name;
  kind.hIcon = icon;
  kind.hIconSm = icon;
  RegisterClassExW(&kind);
}

std::error_code TextOf(HWND control, std::string& text) {
  // The extra character is room for the terminator, and the count really copied trims the buffer:
  // "abc" has length 3, is read into 4 and cut back to 3. The trimming also matters because the
  // length reported beforehand may be larger than the text.
  std::wstring wide(std::size_t(GetWindowTextLengthW(control)) + 1, L'\0');
  wide.resize(std::size_t(GetWindowTextW(control, wide.data(), int(wide.size()))));
  return native::win::Utf8(wide, text);
}

void SetText(HWND control, const std::string& text) {
  SetWindowTextW(control, ScreenText(text).c_str());
}

}  // namespace mirvel::win
