// The findings window «Различия» in USER32 controls: every finding of the
// check that goes on from where the main window's run stopped, the line
// under them, and the buttons that copy and save them as mirvel-check
// --all's records.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/common/findings_run.h"

namespace mirvel::win {

class FrmFindingsWin final : private FindingsView {
 public:
  // Owned by owner, the main window, whose run session the check uses; the
  // whole check, when it runs again, writes its list at list_path as the
  // main window's run does. The window is not shown.
  FrmFindingsWin(HWND owner, RunSession& session, std::string list_path);
  ~FrmFindingsWin() override;
  FrmFindingsWin(const FrmFindingsWin&) = delete;
  FrmFindingsWin& operator=(const FrmFindingsWin&) = delete;

  // Starts the check for the boxes' texts now and shows the window; false
  // when the check is refused.
  bool Open(const std::string& control_text, const std::string& controlled_text);

  HWND hwnd = nullptr;
  HWND lstFindings = nullptr;
  HWND lblStatus = nullptr;
  // «Показывать лишнее в копии»: from the next check on.
  HWND chkExtras = nullptr;
  HWND cmdCopy = nullptr;
  HWND cmdSave = nullptr;
  // Shown while the check goes on.
  HWND prgCheck = nullptr;
  HWND cmdClose = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Form_Load();
  void ArrangeControls();
  // Esc, «Закрыть» and the close box: the check ends at once.
  void Close();
  void cmdCopy_Click();
  void cmdSave_Click();
  void lstFindings_DblClick();

  void ShowRows(std::size_t kept) override;
  void ShowStatus(const std::string& text) override;
  void ShowShare(std::optional<int> percent) override;
  void ShowWaitPointer(bool wait) override;
  void ShowMessage(const std::string& text) override;

  FindingsRun run_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
};

}  // namespace mirvel::win
