// Tells a test what a running window holds, from outside its process:
//
//   window_probe outer TITLE         the window's outer rectangle: left top width height
//   window_probe client TITLE        its client area's size: width height
//   window_probe text TITLE ID       the text of its control ID (UTF-8)
//   window_probe place TITLE ID      the control's rectangle in the window's client area
//   window_probe focus TITLE         the id of the control that has the focus
//   window_probe enabled TITLE       1 when the window takes input, else 0
//   window_probe active TITLE        1 when it is the foreground window, else 0
//   window_probe visible TITLE ID    1 when the control is shown, else 0
//   window_probe items TITLE ID      the lines of a list or combo box, one a line
//   window_probe clipboard           the clipboard's text, UTF-8, byte for byte
//
//   window_probe caption TITLE       the caption of the window TITLE names (UTF-8)
//
// TITLE is a window's caption, or what it begins with before " — ": the
// main window's during a run, "Мирвель — 42 %", is found as "Мирвель".
// Exit 1 when no top-level window has that title (or no such control).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

void PrintUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string narrow(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), narrow.data(), n, nullptr,
                      nullptr);
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
  std::fputc('\n', stdout);
}

struct Search {
  int id;
  HWND found;
};

HWND Control(HWND window, int id) {
  Search search{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM s) -> BOOL {
        auto* search = reinterpret_cast<Search*>(s);
        if (GetDlgCtrlID(child) != search->id) return TRUE;
        search->found = child;
        return FALSE;
      },
      LPARAM(&search));
  return search.found;
}

// The clipboard's text with its line ends as they are.
int PrintClipboard() {
  if (!OpenClipboard(nullptr)) return 1;
  int status = 1;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string narrow(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), narrow.data(), n, nullptr,
                        nullptr);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(narrow.data(), 1, narrow.size(), stdout);
    status = 0;
  }
  CloseClipboard();
  return status;
}

// The top-level window captioned title, or title " — " and more.
HWND TopLevel(const std::wstring& title) {
  if (const HWND exact = FindWindowW(nullptr, title.c_str())) return exact;
  struct Wanted {
    std::wstring start;
    HWND found;
  } wanted{title + L" \u2014 ", nullptr};
  EnumWindows(
      [](HWND window, LPARAM w) -> BOOL {
        auto* wanted = reinterpret_cast<Wanted*>(w);
        wchar_t caption[256];
        const int length = GetWindowTextW(window, caption, 256);
        if (std::wstring_view(caption, std::size_t(length)).starts_with(wanted->start)) {
          wanted->found = window;
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&wanted));
  return wanted.found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"clipboard") return PrintClipboard();
  if (argc < 3) return 2;
  const std::wstring what = argv[1];
  const HWND window = TopLevel(argv[2]);
  if (window == nullptr) return 1;
  if (what == L"caption") {
    wchar_t caption[256];
    PrintUtf8(std::wstring(caption, std::size_t(GetWindowTextW(window, caption, 256))));
    return 0;
  }
  if (what == L"outer") {
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (what == L"client") {
    RECT r{};
    GetClientRect(window, &r);
    std::printf("%ld %ld\n", r.right, r.bottom);
    return 0;
  }
  if (what == L"enabled") {
    std::printf("%d\n", IsWindowEnabled(window) ? 1 : 0);
    return 0;
  }
  if (what == L"active") {
    std::printf("%d\n", GetForegroundWindow() == window ? 1 : 0);
    return 0;
  }
  if (what == L"focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 1;
    std::printf("%d\n", info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0);
    return 0;
  }
  if (argc < 4) return 2;
  const HWND control = Control(window, _wtoi(argv[3]));
  if (control == nullptr) return 1;
  if (what == L"text") {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(control, WM_GETTEXT, 4096, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    PrintUtf8(text);
    return 0;
  }
  if (what == L"items") {
    wchar_t kind[32] = {};
    GetClassNameW(control, kind, 32);
    const bool combo = lstrcmpiW(kind, L"ComboBox") == 0;
    const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t line[1024] = {};
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(line));
      PrintUtf8(line);
    }
    return 0;
  }
  if (what == L"visible") {
    std::printf("%d\n", IsWindowVisible(control) ? 1 : 0);
    return 0;
  }
  if (what == L"place") {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  return 2;
}
