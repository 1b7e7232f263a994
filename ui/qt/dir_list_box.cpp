#include "ui/qt/dir_list_box.h"

#include <QByteArray>
#include <QStyle>
#include <filesystem>

#include "startup/qt/look.h"
#include "startup/qt/platform.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

constexpr int kPathRole = Qt::UserRole;

QTreeWidgetItem* AddItem(QTreeWidget* list, QTreeWidgetItem* parent, const std::string& name,
                         const std::string& path, QStyle::StandardPixmap icon) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
  item->setText(0, platform::FromNative(name));
  item->setIcon(0, list->style()->standardIcon(icon));
  item->setData(0, kPathRole, QByteArray(path.data(), qsizetype(path.size())));
  return item;
}

}  // namespace

picker::DirView LookInTime(const std::string& path, bool make_current) {
  return picker::LookWithin(path, make_current, picker::kLookLimit,
                            &platform::ServiceEventsButInput);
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
  SetPath({});
}

bool DirListBox::SetPath(const std::string& path) { return Show(LookInTime(path, false)); }

bool DirListBox::Show(const picker::DirView& view) {
  if (!view.listed) return false;
  path_ = view.path;
  subdirectories_ = view.subdirectories;
  clear();
  // The chain from the root down to the open directory, then its children.
  QTreeWidgetItem* item = AddItem(this, nullptr, "/", "/", QStyle::SP_DirOpenIcon);
  const fs::path relative = fs::path(path_).relative_path();
  fs::path at("/");
  for (const fs::path& part : relative) {
    at /= part;
    item = AddItem(this, item, part.native(), at.native(), QStyle::SP_DirOpenIcon);
  }
  QTreeWidgetItem* open_item = item;
  for (const std::string& name : subdirectories_) {
    AddItem(this, open_item, name, (fs::path(path_) / name).native(), QStyle::SP_DirClosedIcon);
  }
  expandAll();
  setCurrentItem(open_item);
  scrollToItem(open_item);
  if (PathChanged) PathChanged();
  return true;
}

void DirListBox::Open(QTreeWidgetItem* item) {
  const QByteArray path = item->data(0, kPathRole).toByteArray();
  // A directory that cannot be listed stays closed.
  SetPath(std::string(path.constData(), std::size_t(path.size())));
}

}  // namespace mirvel
