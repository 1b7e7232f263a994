/*
 * Turns a directory look into an indented tree and lets a double click move it. Construction,
 * SetPath and a double click all go through look_ and end in Show, which replaces path_ and the
 * rows together and then calls PathChanged. A look that listed nothing leaves both as they were.
 */
#include "ui/qt/dir_list_box.h"

#include <QByteArray>
#include <QStyle>
#include <vector>

#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "ui/common/dir_lines.h"

namespace mirvel {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

DirListBox::DirListBox(QWidget* parent)
    : QTreeWidget(parent), look_(picker::LookInTime(&platform::ServiceEventsButInput)) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(10);
  setUniformRowHeights(true);
  look::MakeFlatFrame(this);
  connect(this, &QTreeWidget::itemDoubleClicked, this, &DirListBox::Open);
  // PathChanged is still empty here, so the first opening notifies nobody and a caller reads
  // Path() itself.
  SetPath({});
}

bool DirListBox::SetPath(const std::string& path) { return Show(look_(path, false)); }

bool DirListBox::Show(const picker::DirView& view) {
  if (!view.listed) return false;
  path_ = view.path;
  clear();
  // Each line under the last line one level above it.
  const picker::DirLines lines = picker::LinesOf(view);
  std::vector<QTreeWidgetItem*> parents;
  QTreeWidgetItem* open_item = nullptr;
  for (std::size_t i = 0; i < lines.lines.size(); ++i) {
    const picker::DirLine& line = lines.lines[i];
    // Cut to the line's depth, parents ends with the line one level up. For depths 0, 1, 2, 2 the
    // fourth line cuts three entries to two and goes under the second. A depth may exceed the one
    // before by at most one, or null parents would appear.
    parents.resize(std::size_t(line.depth));
    auto* item = parents.empty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parents.back());
    item->setText(0, platform::FromNative(line.name));
    item->setIcon(0, style()->standardIcon(line.open ? QStyle::SP_DirOpenIcon
                                                     : QStyle::SP_DirClosedIcon));
    item->setData(0, kPathRole, QByteArray(line.path.data(), qsizetype(line.path.size())));
    parents.push_back(item);
    if (i == lines.open) open_item = item;
  }
  expandAll();
  setCurrentItem(open_item);
  scrollToItem(open_item);
  if (PathChanged) PathChanged();
  return true;
}

void DirListBox::Open(QTreeWidgetItem* item) {
  // The bytes are copied out first, since a successful SetPath clears the list and deletes item.
  const QByteArray path = item->data(0, kPathRole).toByteArray();
  // A directory that cannot be listed stays closed.
  SetPath(std::string(path.constData(), std::size_t(path.size())));
}

}  // namespace mirvel
