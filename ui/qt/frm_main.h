// The main window: the two directory boxes, the start button, the message
// label, the About and exit buttons.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ui/common/main_window.h"
#include "ui/common/run_session.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvel {

class FrmFindings;

class FrmMain : public QWidget {
 public:
  // Loads the window: creates the controls and runs the load step. The
  // window is not shown. The run writes its list file at list_path; when
  // that is empty, at WindowListPath for the boxes' texts, chosen at each
  // start.
  explicit FrmMain(std::string list_path = {});

  std::int16_t MinWidth = 0;
  std::int16_t MinHeight = 0;
  // The directories last picked in the picker, each ending with a separator.
  std::string InpPath;
  std::string OutPath;

  QFrame* fraMain = nullptr;
  QPushButton* cmdInp = nullptr;
  QLineEdit* txtInp = nullptr;
  QPushButton* cmdOut = nullptr;
  QLineEdit* txtOut = nullptr;
  QPushButton* cmdStart = nullptr;
  QPushButton* cmdAbout = nullptr;
  QPushButton* cmdExit = nullptr;
  QLabel* lblMsg = nullptr;
  // «Все различия»: shown only after a run that stopped on a finding.
  QPushButton* cmdAll = nullptr;
  FrmFindings* frmFindings = nullptr;  // made when first opened

  void cmdInp_Click();
  void cmdOut_Click();
  void cmdStart_Click();
  void cmdAbout_Click();
  void cmdExit_Click();
  void cmdAll_Click();

  // Replaces the run the start button performs, a comparison run by default
  // (tests hold a run of their own to look at the window meanwhile).
  void SetRun(RunSession::Run run) { run_ = std::move(run); }
  // True from a start until the run's end has been shown, its box closed.
  // The run works on a thread of its own; the window keeps answering.
  bool Running() const { return session_.Active(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const char* text);
  QLineEdit* AddTextBox(const char* name);
  void Form_Load();
  void Form_Resize();
  void ArrangeControls();
  // Whether the window does what is asked now, as a run decides.
  bool Allowed(main_window::Request request) const;
  // Opens a dialog with open(); once it has closed, the focus goes back.
  template <typename Open>
  void WithDialog(Open open);

  // Once a display frame during a run: what the run asked for.
  void RunFrame();
  // Each time a run starts or ends, whichever window drives it: the boxes
  // read-only while it is active.
  void RunActiveChanged();

  const std::string list_path_;
  RunSession::Run run_;
  RunSession session_;
  QTimer frames_;
  std::optional<main_window::FocusReturn<QWidget*>> focus_;
};

}  // namespace mirvel
