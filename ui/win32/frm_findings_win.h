// The findings window «Различия» in USER32 controls: every finding of the
// check that goes on from where the main window's run stopped, the line
// under them, and the buttons that copy and save them as mirvel-check
// --all's records.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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
  // «Проверить снова»: unavailable during a re-check.
  HWND cmdRecheck = nullptr;
  // Shown while the check goes on.
  HWND prgCheck = nullptr;
  HWND cmdClose = nullptr;
  HWND tipCell = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  // The list's own messages: its pointer's moves go to the tooltip first.
  static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                   DWORD_PTR self);
  void lstFindings_MouseMove(POINT at);
  void Form_Load();
  void ArrangeControls();
  // Esc, «Закрыть» and the close box: the check ends at once.
  void Close();
  void cmdCopy_Click();
  void cmdSave_Click();
  void cmdRecheck_Click();
  // text, UTF-8, on the clipboard.
  void CopyText(const std::string& text);
  // A double click or Enter on a row: its folder in the copy.
  void lstFindings_DblClick();
  void lstFindings_ContextMenu(LPARAM at);
  void lstFindings_HeaderClick(int column);
  // The list's notifications: clicks, keys, titles, tooltips.
  LRESULT lstFindings_Notify(NMHDR* note);
  // Each column as wide as its widest text, the reason's filling the list.
  void ArrangeColumns();
  // The rows in the order the model chose, and the title's arrow for it.
  void SortRows();
  // The focused row's place in the model, or -1.
  int CurrentRow() const;
  // The folder in Explorer, or a box that names it.
  void Open(const FolderToOpen& open);

  void ShowRows(const ShownRows& shown) override;
  void ShowStatus(const std::string& text) override;
  void ShowShare(std::optional<int> percent) override;
  void ShowRecheckable(bool can) override;
  void ShowWaitPointer(bool wait) override;
  void ShowMessage(const std::string& text) override;

  FindingsRun run_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  // Each column's widest text so far, in pixels.
  int widest_[3] = {};
  // The cell the tooltip is over: its item and column, -1 for none.
  int tip_item_ = -1, tip_column_ = -1;
};

}  // namespace mirvel::win
