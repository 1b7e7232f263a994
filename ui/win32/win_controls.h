// Making the windows' controls: standard USER32 classes, flat single-line
// borders (WS_BORDER, no client edge), texts given in UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <system_error>

namespace mirvel::win {

// A standard push button; "&" marks its access key.
HWND MakeButton(HWND parent, int id, const char* text, bool default_button = false);
// A one-line text box, no length limit of its own.
HWND MakeTextBox(HWND parent, int id);
// A label; its text is shown as it is ("&" is no access key). Centred
// lines wrap at word boundaries; left-aligned ones are cut at the edge.
HWND MakeLabel(HWND parent, int id, const char* text, bool centred, bool border);
// A check box that ticks itself when clicked; "&" marks its access key.
HWND MakeCheckBox(HWND parent, int id, const char* text);
// A progress bar from 0 to 100.
HWND MakeProgressBar(HWND parent, int id);
// A frame without caption that holds controls: fills with colour.
HWND MakeFrame(HWND parent, int id);

// A top-level window class with a background colour and the arrow pointer.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, COLORREF background,
                         HICON icon = nullptr);

// The window's text in UTF-8; refused (errc::illegal_byte_sequence, text
// empty) when it holds a lone surrogate, which no UTF-8 can name. SetText
// sets it from UTF-8.
std::error_code TextOf(HWND control, std::string& text);
void SetText(HWND control, const std::string& text);

// The object a window was made for, kept in its GWLP_USERDATA: set from
// WM_NCCREATE's create parameter, then read back.
template <typename T>
T* Owner(HWND window, UINT message, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    owner->hwnd = window;
    return owner;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace mirvel::win
