// The directory list: the open directory with the directories above it and
// its subdirectories below, indented. A double click opens another one.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "ui/common/picker_drive.h"

namespace mirvel {

class DirListBox : public QTreeWidget {
 public:
  // Opens at the program's current directory.
  explicit DirListBox(QWidget* parent = nullptr);

  // The open directory, absolute; a root ends with "/", any other does not.
  const std::string& Path() const { return path_; }
  // Opens path (relative ones from the current directory). False, and
  // nothing changes, when it is no directory, cannot be listed or does not
  // answer in time.
  bool SetPath(const std::string& path);
  // Shows what a look found. False, and nothing changes, when it listed
  // nothing.
  bool Show(const picker::DirView& view);

  // Called each time the open directory changes.
  std::function<void()> PathChanged;

  // The looks of this list and its dialog: off the window's thread, within
  // picker::kLookLimit; the windows repaint while one waits, and take no
  // input.
  const picker::Look& Look() const { return look_; }

 protected:
  // The indent alone shows the levels: no branch lines or arrows.
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

 private:
  void Open(QTreeWidgetItem* item);

  picker::Look look_;
  std::string path_;
};

}  // namespace mirvel
