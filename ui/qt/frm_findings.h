// The findings window «Различия»: every finding of the check that goes on
// from where the main window's run stopped, the line under them, and the
// buttons that copy and save them as mirvel-check --all's records.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/common/findings_run.h"

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mirvel {

class FrmFindings final : public QDialog, private FindingsView {
 public:
  // Owned by owner, the main window, whose run session the check uses; the
  // whole check, when it runs again, writes its list at list_path as the
  // main window's run does. The window is not shown.
  FrmFindings(QWidget* owner, RunSession& session, std::string list_path);

  // Starts the check for the boxes' texts now and shows the window; false
  // when the check is refused.
  bool Open(const std::string& control_text, const std::string& controlled_text);
  // Whether its check goes on.
  bool Running() const { return run_.Active(); }
  const FindingsModel& Model() const { return run_.Model(); }

  QTreeWidget* lstFindings = nullptr;
  QLabel* lblStatus = nullptr;
  // «Показывать лишнее в копии»: from the next check on.
  QCheckBox* chkExtras = nullptr;
  QPushButton* cmdCopy = nullptr;
  QPushButton* cmdSave = nullptr;
  // «Проверить снова»: unavailable during a re-check.
  QPushButton* cmdRecheck = nullptr;
  // Shown while the check goes on.
  QProgressBar* prgCheck = nullptr;
  QPushButton* cmdClose = nullptr;

  // Shows a folder in the system's file manager, and calls failed on the
  // window's thread when nothing could; tests hold their own.
  std::function<void(const FolderToOpen& open, std::function<void()> failed)> OpenFolder;
  // The list's context menu while it is open.
  QMenu* mnuRow = nullptr;

  void cmdCopy_Click();
  void cmdSave_Click();
  void cmdRecheck_Click();
  // A double click or Enter: the row's folder in the copy.
  void lstFindings_DblClick(QTreeWidgetItem* item);
  void lstFindings_ContextMenu(const QPoint& at);
  void lstFindings_HeaderClick(int column);

 protected:
  // Every way of closing comes here: Esc, «Закрыть», the close box.
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRows(const ShownRows& shown) override;
  void ShowStatus(const std::string& text) override;
  void ShowShare(std::optional<int> percent) override;
  void ShowRecheckable(bool can) override;
  void ShowWaitPointer(bool wait) override;
  void ShowMessage(const std::string& text) override;

  void Form_Load();
  void ArrangeControls();
  // Each column as wide as its widest text, the reason's filling the list.
  void ArrangeColumns();
  // The rows in the order the model chose, and the title's arrow for it.
  void SortRows();
  // The folder in the file manager, or a box that names it.
  void Open(const FolderToOpen& open);
  void RunFrame();

  FindingsRun run_;
  // The rows' items, by their row in the model.
  std::vector<QTreeWidgetItem*> items_;
  // Each column's widest text so far, in pixels.
  int widest_[3] = {};
  QTimer frames_;
  // The main window's widgets whose own pointer the hourglass covers.
  std::vector<std::pair<QPointer<QWidget>, QCursor>> covered_;
};

}  // namespace mirvel
