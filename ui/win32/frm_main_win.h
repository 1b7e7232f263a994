// The main window in USER32 controls: the two directory boxes, the start
// button, the message label, the About and exit buttons.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/common/run_session.h"

namespace mirvel::win {

class FrmFindingsWin;

class FrmMainWin {
 public:
  // Loads the window: creates it and its controls and runs the load step.
  // The window is not shown. The run, on a thread of its own, writes its
  // list file at list_path, or where WindowListPath puts it when that is
  // empty.
  explicit FrmMainWin(std::string list_path = {});
  ~FrmMainWin();
  FrmMainWin(const FrmMainWin&) = delete;
  FrmMainWin& operator=(const FrmMainWin&) = delete;

  // Shows the window modeless and active.
  void Show();

  HWND hwnd = nullptr;
  std::int16_t MinWidth = 0;
  std::int16_t MinHeight = 0;
  // The directories last picked in the picker, each ending with "\".
  std::string InpPath;
  std::string OutPath;

  HWND fraMain = nullptr;
  HWND cmdInp = nullptr;
  HWND txtInp = nullptr;
  HWND cmdOut = nullptr;
  HWND txtOut = nullptr;
  HWND cmdStart = nullptr;
  HWND cmdAbout = nullptr;
  HWND cmdExit = nullptr;
  HWND lblMsg = nullptr;
  // «Все различия»: shown only after a run that stopped on a finding.
  HWND cmdAll = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void MakeControls();
  void Form_Load();
  void Form_Resize(WPARAM kind);
  void ArrangeControls();
  void SetDpi(int dpi);
  // Outer size and place in pixels.
  RECT Outer() const;

  void cmdInp_Click();
  void cmdOut_Click();
  void cmdStart_Click();
  void cmdAbout_Click();
  void cmdAll_Click();
  // Once a display frame while a run is active: what it asked for.
  void RunFrame();

  const std::string list_path_;
  RunSession::Run run_;
  RunSession session_;
  std::unique_ptr<FrmFindingsWin> findings_;  // made when first opened
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
};

}  // namespace mirvel::win
