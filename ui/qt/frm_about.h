// The About box: the program's picture and name, a version line, the
// credit lines and what the program does.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

namespace mirvel {

class FrmAbout : public QDialog {
 public:
  // Loads the box: creates the controls and runs the load step. The box is
  // not shown.
  FrmAbout();

  // The box's size in twips, set at load.
  std::int16_t MinWidth = 0;
  std::int16_t MinHeight = 0;

  QLabel* imgAbout = nullptr;
  std::array<QLabel*, 6> lblAbout{};
  QPushButton* cmdOK = nullptr;

  void cmdOK_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // lblAbout(index), placed and aligned as the layout has it.
  QLabel* AddLabel(int index, const char* text);
  void Form_Load();
};

// Opens the About box modally and returns once it has closed.
void ShowAbout();

}  // namespace mirvel
