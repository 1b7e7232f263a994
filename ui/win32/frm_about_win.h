// The About box in USER32 controls: the program's picture and name, a
// version line, the credit lines and what the program does.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace mirvel::win {

class FrmAboutWin {
 public:
  // Loads the box (hidden) and runs its load step; owner takes no input
  // while the box is shown.
  explicit FrmAboutWin(HWND owner);
  ~FrmAboutWin();
  FrmAboutWin(const FrmAboutWin&) = delete;
  FrmAboutWin& operator=(const FrmAboutWin&) = delete;

  // Shows the box modally; returns once it has closed.
  void ShowModal();

  HWND hwnd = nullptr;
  // The box's size in twips, set at load.
  std::int16_t MinWidth = 0;
  std::int16_t MinHeight = 0;
  HWND imgAbout = nullptr;
  std::array<HWND, 6> lblAbout{};
  HWND cmdOK = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Form_Load();

  HWND owner_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool closed_ = false;
};

// Opens the About box modally over owner and returns once it has closed.
void ShowAbout(HWND owner);

}  // namespace mirvel::win
