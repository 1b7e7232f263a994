// The main window in USER32 controls: the two directory boxes, the start
// button, the message label, the About and exit buttons.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/common/caption_fit.h"
#include "ui/common/main_window.h"
#include "ui/common/run_session.h"

namespace mirvel::win {

class FrmFindingsWin;
class TaskbarProgress;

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
  class View;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void MakeControls();
  void Form_Load();
  void Form_Resize(WPARAM kind);
  void ArrangeControls();
  void SetDpi(int dpi);
  // lblMsg's text: kept whole, shown fitted to the label.
  void ShowCaption(const std::string& text);
  // Whether text, wrapped at words as the label wraps it, shows whole.
  bool CaptionFits(const std::string& text) const;
  // Whether the window does what is asked now, as a run decides.
  bool Allowed(main_window::Request request) const;
  // Outer size and place in pixels.
  RECT Outer() const;

  void cmdInp_Click();
  void cmdOut_Click();
  void cmdStart_Click();
  void cmdAbout_Click();
  void cmdAll_Click();
  // Once a display frame while a run is active: what it asked for.
  void RunFrame();
  // Each time a run starts or ends, whichever window drives it: the boxes
  // read-only while it is active.
  void RunActiveChanged();

  const std::string list_path_;
  RunSession::Run run_;
  RunSession session_;
  FittedCaption caption_;
  std::optional<main_window::FocusReturn<HWND>> focus_;
  std::unique_ptr<FrmFindingsWin> findings_;  // made when first opened
  std::unique_ptr<TaskbarProgress> taskbar_;  // the share of a run done, as the caption shows it
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
};

}  // namespace mirvel::win
