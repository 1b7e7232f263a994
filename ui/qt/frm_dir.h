// The directory picker: a drive list, a directory list, OK and Cancel.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "ui/common/layout.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mirvel {

class DirListBox;

class FrmDir : public QDialog {
 public:
  // Loads the dialog: creates the controls and runs the load step. The
  // dialog is not shown.
  FrmDir();

  // The one channel between a caller and the dialog: the start directory
  // going in, the chosen directory coming out. Empty at load.
  std::string Tag;

  DirListBox* dirBox = nullptr;
  QComboBox* drvBox = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The drives drvBox lists, and the one it shows.
  const std::vector<std::string>& Drives() const { return drives_; }
  std::string Drive() const;

  void drvBox_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

  // True while the activation step runs: it may wait for a slow drive,
  // serving the window's events meanwhile.
  bool Activating() const { return activating_; }
  // Hiding during the activation step waits until it is over: the modal
  // loop has not begun then, and would never end for a dialog already gone.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const char* text, const layout::Twips& place);
  void Form_Load();
  void Form_Activate();
  // Shows the drive on which path lies, without running drvBox_Change.
  void SetDrive(const std::string& path);

  std::vector<std::string> drives_;
  bool activated_ = false;
  bool activating_ = false;
};

// A picker's caller: opens the picker at remembered (when not empty); a
// directory chosen with OK goes, ending with "/", into remembered and box.
// Cancel puts remembered back into box; the title bar's close changes
// nothing.
void PickDirectory(std::string& remembered, QLineEdit* box);

}  // namespace mirvel
