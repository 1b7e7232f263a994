/*
 * Turns the program's twips, UTF-8 texts and look into Win32 calls, and runs its message loops.
 * Sizes become pixels at a DPI the caller supplies, and WindowFont judges a face through
 * TextOverflow with that same conversion. Brushes and fonts sit in static maps and stay owned
 * here, so callers must not delete them. RunModal hands each message to Dispatch, which tries
 * button keys first, then dialog keys, then ordinary dispatch. One wait flag links SetWaitPointer
 * to the cursor handling of the frame windows.
 */
#include "startup/win32/win_platform.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "compare/list_file.h"
#include "compare/system/windows_text.h"

namespace mirvel::win {
namespace {

bool wait_pointer = false;

// The pixels at 96 dpi on each side of a push button's text: its edge and
// its focus frame.
constexpr int kButtonEdge = 4;

// The caller owns the font. The negative height asks for character height without internal
// leading: 8 points at 96 dpi would be 10.67, so -11.
HFONT MakeFont(const std::string& face, int dpi) {
  // The size in points as a character height in pixels.
  const int height = -int(std::lround(look::kWindowFont.points * dpi / 72.0));
  std::wstring wide;
  native::win::Wide(face, wide);
  return CreateFontW(height, 0, 0, 0, look::kWindowFont.weight, FALSE, FALSE, FALSE,
                     BYTE(look::kWindowFont.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, wide.c_str());
}

// The face the system gives for font.
std::string GivenFace(HFONT font) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t name[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, name);
  // The old font goes back before the DC is released, so that the caller can delete the one it
  // passed.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  std::string face;
  native::win::Utf8(name, face);
  return face;
}

// Controls inside a frame send notifications and colour requests to the frame, so these go on to
// its parent, whose answer, a brush for instance, is returned unchanged.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetParent(window), message, w, l);
    case WM_SETCURSOR:
      if (wait_pointer) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

bool IsPushButton(HWND control) {
  wchar_t kind[16] = {};
  if (control == nullptr || GetClassNameW(control, kind, 16) == 0) return false;
  if (lstrcmpiW(kind, L"Button") != 0) return false;
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  const LONG style = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON;
}

// CharUpperW takes a single character in place of a pointer when the high bits are zero, and
// returns it the same way.
wchar_t Upper(wchar_t c) {
  return wchar_t(reinterpret_cast<std::uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(c))));
}

// The letter a "&" marks in text, or 0.
wchar_t AccessKey(const std::wstring& text) {
  // Stops one short of the end, so a trailing "&" marks nothing. "A&&B&C" gives C: the doubled
  // pair is skipped whole.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] != L'&') return text[i + 1];
    ++i;  // "&&" is a plain ampersand
  }
  return 0;
}

struct KeySearch {
  wchar_t letter;
  HWND button;
};

// The enabled, visible push button under root whose access key is letter, in
// any letter case.
HWND ButtonWithKey(HWND root, wchar_t letter) {
  KeySearch search{Upper(letter), nullptr};
  EnumChildWindows(
      root,
      [](HWND child, LPARAM s) -> BOOL {
        auto* search = reinterpret_cast<KeySearch*>(s);
        if (!IsPushButton(child) || !IsWindowVisible(child) || !IsWindowEnabled(child)) {
          return TRUE;
        }
        // One place more than the length, for the terminating null that GetWindowTextW writes; the
        // resize then cuts the text to what was copied.
        std::wstring text(std::size_t(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(std::size_t(GetWindowTextW(child, text.data(), int(text.size()))));
        const wchar_t key = AccessKey(text);
        if (key == 0 || Upper(key) != search->letter) return TRUE;
        search->button = child;
        // FALSE ends the enumeration, so the first matching button wins when two share a letter.
        return FALSE;
      },
      LPARAM(&search));
  return search.button;
}

}  // namespace

std::wstring ScreenText(const std::string& text) {
  std::wstring wide;
  // Wide's result tests true on failure.
  if (native::win::Wide(text, wide)) return L"?";
  return wide;
}

HBRUSH Brush(COLORREF colour) {
  static std::map<COLORREF, HBRUSH> brushes;
  HBRUSH& brush = brushes[colour];
  if (brush == nullptr) brush = CreateSolidBrush(colour);
  return brush;
}

int Dpi(HWND window) {
  // Per-monitor DPI where the system has it (Windows 10), else the screen's.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  // Looked up at run time, so the program still starts on a system whose user32 lacks the
  // function.
  static const auto for_window = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32"), "GetDpiForWindow")));
  UINT dpi = 0;
  if (window != nullptr && for_window != nullptr) dpi = for_window(window);
  if (dpi == 0) {
    const HDC screen = GetDC(nullptr);
    dpi = UINT(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : int(dpi);
}

// The client area starts at 0,0, so left and top come out negative or zero; the outer width is
// right minus left.
RECT OuterForClient(int width, int height, DWORD style, DWORD ex_style, int dpi) {
  RECT outer{0, 0, width, height};
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32"), "AdjustWindowRectExForDpi")));
  if (adjust == nullptr || !adjust(&outer, style, FALSE, ex_style, UINT(dpi))) {
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  }
  return outer;
}

int Pixels(float twips, int dpi) { return int(std::lround(double(twips) * dpi / 1440.0)); }

float Twips(int pixels, int dpi) { return float(double(pixels) * 1440.0 / dpi); }

float ScreenWidth(int dpi) { return Twips(GetSystemMetrics(SM_CXSCREEN), dpi); }

float ScreenHeight(int dpi) { return Twips(GetSystemMetrics(SM_CYSCREEN), dpi); }

RECT PixelRect(const layout::Twips& place, int dpi) {
  // Both edges rounded, so that neighbours meet whatever the DPI.
  const int left = Pixels(place.left, dpi);
  const int top = Pixels(place.top, dpi);
  // At 96 dpi a place at 100 twips, 100 wide, spans pixels 7 to 13. Rounding the width by itself
  // would give 7 pixels and overlap a neighbour starting at 200 twips.
  return {left, top, Pixels(place.left + place.width, dpi), Pixels(place.top + place.height, dpi)};
}

void PlaceControl(HWND control, const layout::Twips& place, int dpi) {
  const RECT r = PixelRect(place, dpi);
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT WindowFont(int dpi) {
  static std::map<int, HFONT> fonts;
  HFONT& font = fonts[dpi];
  if (font == nullptr) {
    // The first callback tells which face the system really gives for a name, the second how many
    // pixels the worst text lacks in it. Each trial font is deleted; only the chosen one is kept.
    const std::string face = look::ChooseFace(
        [dpi](const std::string& asked) {
          const HFONT made = MakeFont(asked, dpi);
          std::string given = GivenFace(made);
          DeleteObject(made);
          return given;
        },
        [dpi](const std::string& asked) {
          const HFONT made = MakeFont(asked, dpi);
          const int lacking = TextOverflow(made, dpi);
          DeleteObject(made);
          return lacking;
        });
    font = MakeFont(face, dpi);
  }
  return font;
}

int TextOverflow(HFONT font, int dpi) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  // A push button draws its text inside its edge and focus frame.
  const int edge = MulDiv(kButtonEdge, dpi, USER_DEFAULT_SCREEN_DPI);
  // Starting from 0 keeps spare room from showing as a negative result.
  int worst = 0;
  for (const layout::FixedText& fixed : layout::FixedTexts()) {
    const RECT place = PixelRect(fixed.place, dpi);
    int width = place.right - place.left;
    const int height = place.bottom - place.top;
    UINT flags = DT_CALCRECT;
    switch (fixed.kind) {
      case layout::TextKind::kButton:
        flags |= DT_SINGLELINE;  // "&" marks a key and takes no room
        // At 96 dpi a button 75 pixels wide leaves 67 for its text; a text measuring 70 then lacks
        // 3.
        width -= 2 * edge;
        break;
      case layout::TextKind::kLine:
        flags |= DT_SINGLELINE | DT_NOPREFIX;
        break;
      case layout::TextKind::kWrapped:
        flags |= DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
        break;
    }
    const std::wstring wide = ScreenText(fixed.text);
    // DT_CALCRECT draws nothing and resizes this rectangle to the text. A wrapped text keeps the
    // width and grows downward, but a word wider than the place still pushes the right edge out.
    RECT needed{0, 0, width, 0};
    DrawTextW(dc, wide.c_str(), int(wide.size()), &needed, flags);
    worst = std::max(worst, int(needed.right) - width);
    if (fixed.kind == layout::TextKind::kWrapped) worst = std::max(worst, int(needed.bottom) - height);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return worst;
}

void SetFontDeep(HWND window, HFONT font) {
  SendMessageW(window, WM_SETFONT, WPARAM(font), FALSE);
  // EnumChildWindows reaches grandchildren too, so no recursion is needed. The controls do not own
  // the font, which must outlive them.
  EnumChildWindows(
      window,
      [](HWND child, LPARAM f) -> BOOL {
        SendMessageW(child, WM_SETFONT, WPARAM(f), TRUE);
        return TRUE;
      },
      LPARAM(font));
}

void MsgBox(const std::string& text, int style, HWND owner) {
  const UINT flags = MB_OK | (style == kMsgExclamation ? MB_ICONEXCLAMATION : 0);
  MessageBoxW(owner, ScreenText(text).c_str(), L"Mirvel", flags);
}

void SetWaitPointer(bool wait) {
  wait_pointer = wait;
  // Sets the pointer at once; the flag keeps it when the next WM_SETCURSOR arrives.
  SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

bool WaitPointer() { return wait_pointer; }

void Dispatch(MSG& message) {
  // Enter on a focused push button presses it, as in a dialog.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    const HWND focus = GetFocus();
    // Comes before IsDialogMessageW, which would otherwise handle Enter itself. A disabled button
    // falls through to it.
    if (IsPushButton(focus) && IsWindowEnabled(focus)) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      return;
    }
  }
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // Alt with a button's access key presses it, in either letter case (wine's
  // dialog manager matches Cyrillic letters only in the case written).
  if (message.message == WM_SYSCHAR && root != nullptr) {
    if (const HWND button = ButtonWithKey(root, wchar_t(message.wParam))) {
      SendMessageW(button, BM_CLICK, 0, 0);
      return;
    }
  }
  // A message IsDialogMessageW has handled must not be translated or dispatched again.
  if (root != nullptr && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void ServiceEventsButInput() {
  MSG message;
  // PM_REMOVE does not take WM_PAINT off the queue: the loop ends only once the window procedures
  // have validated their regions.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    if (message.message == WM_QUIT) {
      // WM_QUIT can come despite the paint filter; it is posted again so that the outer loop sees
      // it and ends.
      PostQuitMessage(int(message.wParam));
      return;
    }
    DispatchMessageW(&message);
  }
}

void RunModal(HWND owner, const bool& done) {
  if (owner != nullptr) EnableWindow(owner, FALSE);
  MSG message;
  while (!done) {
    // Blocks until a message comes, so done is noticed only after one; a handler run by Dispatch
    // is the natural place to set it.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // Zero means WM_QUIT, passed on to the loop outside; -1 is an error and just ends this one.
      if (got == 0) PostQuitMessage(int(message.wParam));
      break;
    }
    Dispatch(message);
  }
  if (owner != nullptr) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
}

void EndAtOnce() {
  // Must come first, since ExitProcess does not return.
  EndListBeingWritten();
  ExitProcess(0);
}

const wchar_t* FrameClass() {
  // The static initializer registers the class on the first call only; later calls just return the
  // name.
  static const wchar_t* name = [] {
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = Brush(kLightGrey);
    frame.lpszClassName = L"MirvelFrame";
    RegisterClassW(&frame);
    return frame.lpszClassName;
  }();
  return name;
}

std::string DocumentsFolder() {
  PWSTR wide = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &wide)) &&
      native::win::Utf8(wide, folder)) {
    folder.clear();
  }
  // The buffer is to be freed whether or not the call succeeded, and a null pointer is accepted.
  CoTaskMemFree(wide);
  return folder;
}

}  // namespace mirvel::win
