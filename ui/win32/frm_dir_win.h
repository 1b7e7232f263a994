// The directory picker in USER32 controls: a drive combo box, a directory
// list box, OK and Cancel.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "startup/win32/win_drives.h"
#include "ui/common/dir_lines.h"
#include "ui/common/picker_drive.h"

namespace mirvel::win {

class FrmDirWin {
 public:
  // Loads the dialog (hidden): the drive list and the current directory.
  explicit FrmDirWin(HWND owner);
  ~FrmDirWin();
  FrmDirWin(const FrmDirWin&) = delete;
  FrmDirWin& operator=(const FrmDirWin&) = delete;

  // Shows the dialog modally; returns once it is hidden or closed.
  void ShowModal();

  // The start directory going in, the chosen directory coming out (UTF-8).
  std::string Tag;

  HWND hwnd = nullptr;
  HWND dirBox = nullptr;
  HWND drvBox = nullptr;
  HWND cmdOK = nullptr;
  HWND cmdCancel = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Form_Load();
  void Form_Activate();
  void drvBox_Change();

  // Shows a look in dirBox: the open directory, its ancestors above it and
  // its subdirectories below. False, and nothing changed, when it was not
  // listed.
  bool Show(const picker::DirView& view);
  // Shows the drive on which path lies, without running drvBox_Change.
  void SetDrive(const std::string& path);

  HWND owner_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::vector<Drive> drives_;
  picker::Look look_;
  std::vector<picker::DirLine> lines_;
  std::string path_;  // the open directory: a root ends with "\", others do not
  std::size_t open_line_ = 0;  // its line in dirBox
  bool activated_ = false;
  bool done_ = false;
};

// A picker's caller: opens the picker over owner at remembered (when not
// empty); a directory chosen with OK goes, ending with "\", into remembered
// and box. Cancel puts remembered back into box; the title bar's close
// changes nothing.
void PickDirectory(HWND owner, std::string& remembered, HWND box);

}  // namespace mirvel::win
