// The directory list: the open directory with the directories above it and
// its subdirectories below, indented. A double click opens another one.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace mirvel {

class DirListBox : public QTreeWidget {
 public:
  // Opens at the program's current directory.
  explicit DirListBox(QWidget* parent = nullptr);

  // The open directory, absolute; a root ends with "/", any other does not.
  const std::string& Path() const { return path_; }
  // Opens path (relative ones from the current directory). False, and
  // nothing changes, when it is no directory or cannot be listed.
  bool SetPath(const std::string& path);

  // The subdirectories of the open directory, as listed.
  const std::vector<std::string>& Subdirectories() const { return subdirectories_; }

  // Called each time the open directory changes.
  std::function<void()> PathChanged;

 protected:
  // The indent alone shows the levels: no branch lines or arrows.
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

 private:
  void Open(QTreeWidgetItem* item);

  std::string path_;
  std::vector<std::string> subdirectories_;
};

// path made absolute and clean: no "." or "..", no doubled or final "/"
// except for the root. Lexical: symbolic links are kept as named.
std::string CleanPath(const std::string& path);

}  // namespace mirvel
