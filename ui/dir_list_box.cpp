/*
 * Shows one open directory as a tree: its ancestors from the root down, then its sorted
 * subdirectories. SetPath does all the work for the constructor and for a double click. It cleans
 * the path, reads the names, and only then replaces the members and the items, so a directory that
 * will not open leaves the list as it was.
 */
#include "ui/dir_list_box.h"

#include <QByteArray>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "startup/look.h"
#include "startup/platform.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

constexpr int kPathRole = Qt::UserRole;

QTreeWidgetItem* AddItem(QTreeWidget* list, QTreeWidgetItem* parent, const std::string& name,
                         const std::string& path, QStyle::StandardPixmap icon) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
  item->setText(0, platform::FromNative(name));
  item->setIcon(0, list->style()->standardIcon(icon));
  // Kept as raw bytes beside the shown text, so that Open gets back the exact path and not one
  // converted for display.
  item->setData(0, kPathRole, QByteArray(path.data(), qsizetype(path.size())));
  return item;
}

}  // namespace

std::string CleanPath(const std::string& path) {
  std::error_code error;
  fs::path absolute = path.empty() ? fs::current_path(error) : fs::absolute(path, error);
  // An empty result stands for failure; SetPath turns it into false.
  if (error) return {};
  // For example, "/a/./b/../c/" becomes "/a/c/" here, and the loop below takes off the final slash
  // to leave "/a/c".
  std::string clean = absolute.lexically_normal().native();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

DirListBox::DirListBox(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(10);
  setUniformRowHeights(true);
  look::MakeFlatFrame(this);
  connect(this, &QTreeWidget::itemDoubleClicked, this, &DirListBox::Open);
  // The empty path means the current directory. PathChanged is still unset here, so no caller
  // hears of this first opening.
  SetPath({});
}

bool DirListBox::SetPath(const std::string& path) {
  const std::string open = CleanPath(path);
  if (open.empty()) return false;
  std::error_code error;
  fs::directory_iterator entries(open, error);
  if (error) return false;
  std::vector<std::string> names;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code kind;
    // A link to a directory counts as one; an entry whose kind cannot be read is left out.
    if (entries->is_directory(kind)) names.push_back(entries->path().filename().native());
  }
  // The iterator gives entries in no fixed order.
  std::sort(names.begin(), names.end());

  path_ = open;
  subdirectories_ = names;
  clear();
  // The chain from the root down to the open directory, then its children.
  QTreeWidgetItem* item = AddItem(this, nullptr, "/", "/", QStyle::SP_DirOpenIcon);
  const fs::path relative = fs::path(open).relative_path();
  fs::path at("/");
  // For "/usr/lib" this adds "usr" with the path "/usr", then "lib" with "/usr/lib" beneath it.
  // For the root nothing is added, and the root item itself is the open one.
  for (const fs::path& part : relative) {
    at /= part;
    item = AddItem(this, item, part.native(), at.native(), QStyle::SP_DirOpenIcon);
  }
  QTreeWidgetItem* open_item = item;
  for (const std::string& name : names) {
    AddItem(this, open_item, name, (fs::path(open) / name).native(), QStyle::SP_DirClosedIcon);
  }
  expandAll();
  setCurrentItem(open_item);
  scrollToItem(open_item);
  // Called last, so the handler already sees the new path, subdirectories and items.
  if (PathChanged) PathChanged();
  return true;
}

void DirListBox::Open(QTreeWidgetItem* item) {
  // Copied out first, because SetPath clears the tree and deletes the item with it.
  const QByteArray path = item->data(0, kPathRole).toByteArray();
  // A directory that cannot be listed stays closed.
  SetPath(std::string(path.constData(), std::size_t(path.size())));
}

}  // namespace mirvel
