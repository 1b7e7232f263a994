/*
 * A modeless window that runs a check in steps and lists what it finds. Open starts run_ and the
 * frames_ timer; on each tick RunFrame calls run_.Frame, handing it this window as a FindingsView,
 * and rows, status and progress come back through the Show methods. The list's items hold a row
 * number and rely on the model inside run_ for their order, folders and paths, so sorting,
 * opening, copying and saving ask the model, not the cells. Closing goes through done, which stops
 * the timer and then the run. Folders open through the desktop's D-Bus service, with xdg-open as
 * the fallback.
 */
#include "ui/qt/frm_findings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "ui/common/findings_layout.h"
#include "ui/common/findings_texts.h"

namespace mirvel {
namespace {

namespace text = findings_texts;

QString Qt8(const char* utf8) { return QString::fromUtf8(utf8); }

// A row of the list, in the order its model chooses.
class RowItem final : public QTreeWidgetItem {
 public:
  RowItem(const FindingsModel& model, std::size_t row) : model_(model), row_(row) {}
  std::size_t Row() const { return row_; }
  // The column handed to Qt's sort plays no part here: the model knows which column and direction
  // were chosen. The cast holds only while the list contains nothing but RowItems, so ShowRows
  // must stay the one place that fills it.
  bool operator<(const QTreeWidgetItem& other) const override {
    return model_.Before(row_, static_cast<const RowItem&>(other).row_);
  }

 private:
  // A reference, so the items follow a new sort order without being rebuilt.
  const FindingsModel& model_;
  const std::size_t row_;
};

// A cell too narrow for its text shows it whole in a tooltip.
class WholeTextTips final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data().toString();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The hint measures the unshortened text: 300 pixels of text in a 200 pixel cell bring the
    // tip, in a 300 pixel cell they do not. Hiding also removes a tip still up from a neighbouring
    // cell.
    if (text.isEmpty() || sizeHint(cell, index).width() <= option.rect.width()) {
      QToolTip::hideText();
    } else {
      // Given the cell's rectangle, Qt takes the tip away once the pointer leaves the cell.
      QToolTip::showText(event->globalPos(), text, view, option.rect);
    }
    return true;
  }
};

// The desktop's file-manager service on the session bus, when one is there:
// it selects the item in its folder.
constexpr char kFileManager[] = "org.freedesktop.FileManager1";

// The folder through xdg-open, the path one argument of it; failed when it
// cannot start or says it could not.
void OpenWithXdgOpen(const QString& folder, const std::function<void()>& failed) {
  // The process has no parent; whichever handler below ends its life deletes it. They use
  // deleteLater because they run inside a signal of that same object.
  auto* process = new QProcess;
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, failed](QProcess::ProcessError error) {
                     // After FailedToStart Qt sends no finished, so this case has to report and
                     // clean up here. Other errors are left alone: a crash brings finished as
                     // well, and acting on both would call failed twice.
                     if (error != QProcess::FailedToStart) return;
                     failed();
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int code, QProcess::ExitStatus status) {
                     // Exit code 0 passes silently, 3 calls failed, and so does a crash whatever
                     // its code.
                     if (code != 0 || status != QProcess::NormalExit) failed();
                     process->deleteLater();
                   });
  process->start(QStringLiteral("xdg-open"), {folder});
}

// Shows open's folder in the file manager: through the desktop's service,
// which selects the item, when the session bus offers it, else xdg-open.
// The paths go as arguments, never through a shell.
void ShowInFileManager(const FolderToOpen& open, std::function<void()> failed) {
  const QString folder = platform::FromNative(open.folder);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A service that is not running at the moment counts as absent, even if the bus could start it
  // on demand.
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(QString::fromLatin1(kFileManager))) {
    OpenWithXdgOpen(folder, failed);
    return;
  }
  // With an item the call is ShowItems on the item's own path; without one it is ShowFolders on
  // the folder. Both take a list of URIs and a startup id, which is left empty here.
  const bool select = !open.item.empty();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kFileManager), QStringLiteral("/org/freedesktop/FileManager1"),
      QString::fromLatin1(kFileManager),
      select ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
  const QString shown = select ? platform::FromNative(open.item) : folder;
  call << QStringList{QUrl::fromLocalFile(shown).toString()} << QString();
  // Asynchronous, so a slow file manager does not freeze the window. The watcher deletes itself
  // once the reply is in.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, folder, failed](QDBusPendingCallWatcher*) {
                     // An error reply still leaves xdg-open to try, so failed is called only after
                     // that has not worked either. The folder is captured by value because the
                     // reply comes after this function has returned.
                     if (watcher->isError()) OpenWithXdgOpen(folder, failed);
                     watcher->deleteLater();
                   });
}

}  // namespace

// Form_Load comes last because it reaches ArrangeControls, which places the controls made here.
// Nothing is checked until Open is called.
FrmFindings::FrmFindings(QWidget* owner, RunSession& session, std::string list_path)
    : QDialog(owner, Qt::Window),
      OpenFolder(ShowInFileManager),
      run_(session, std::move(list_path)) {
  setObjectName(QStringLiteral("frmFindings"));
  setModal(false);
  setFont(look::WindowFont());
  look::PaintWindow(this);

  lstFindings = new QTreeWidget(this);
  lstFindings->setObjectName(QStringLiteral("lstFindings"));
  lstFindings->setColumnCount(3);
  lstFindings->setHeaderLabels(
      {Qt8(text::kColumnWhat), Qt8(text::kColumnPath), Qt8(text::kColumnReason)});
  lstFindings->setRootIsDecorated(false);
  // Lets the tree measure one row and use its height for the rest, which keeps long lists quick;
  // the rows must therefore stay equally high.
  lstFindings->setUniformRowHeights(true);
  lstFindings->setSelectionMode(QAbstractItemView::SingleSelection);
  lstFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstFindings->setAllColumnsShowFocus(true);
  lstFindings->setTextElideMode(Qt::ElideMiddle);
  lstFindings->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // setItemDelegate takes no ownership, so the list is made the delegate's parent as well.
  lstFindings->setItemDelegate(new WholeTextTips(lstFindings));
  lstFindings->setContextMenuPolicy(Qt::CustomContextMenu);
  lstFindings->installEventFilter(this);
  // The columns keep their texts' widths: a row wider than the list scrolls.
  QHeaderView* header = lstFindings->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // No arrow until a column is chosen. Qt's own sorting is not switched on; a click on a title
  // goes to lstFindings_HeaderClick, which asks the model.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  QPalette white = lstFindings->palette();
  white.setColor(QPalette::Base, look::ToQColor(look::kWhite));
  white.setColor(QPalette::Text, look::ToQColor(look::kBlack));
  lstFindings->setPalette(white);

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  chkExtras = new QCheckBox(Qt8(text::kShowExtras), this);
  chkExtras->setObjectName(QStringLiteral("chkExtras"));
  cmdCopy = look::NewPushButton("cmdCopy", text::kCopy, this);
  cmdSave = look::NewPushButton("cmdSave", text::kSave, this);
  cmdRecheck = look::NewPushButton("cmdRecheck", text::kRecheck, this);
  // Off until the run allows it through ShowRecheckable.
  cmdRecheck->setEnabled(false);
  prgCheck = new QProgressBar(this);
  prgCheck->setObjectName(QStringLiteral("prgCheck"));
  prgCheck->setRange(0, 100);
  prgCheck->setTextVisible(false);
  prgCheck->hide();
  cmdClose = look::NewPushButton("cmdClose", text::kClose, this);
  setTabOrder(lstFindings, chkExtras);
  setTabOrder(chkExtras, cmdCopy);
  setTabOrder(cmdCopy, cmdSave);
  setTabOrder(cmdSave, cmdRecheck);
  setTabOrder(cmdRecheck, cmdClose);

  connect(chkExtras, &QCheckBox::toggled, this,
          [this](bool ticked) { run_.ShowExtras(ticked, *this); });
  connect(cmdCopy, &QPushButton::clicked, this, &FrmFindings::cmdCopy_Click);
  connect(cmdSave, &QPushButton::clicked, this, &FrmFindings::cmdSave_Click);
  connect(cmdRecheck, &QPushButton::clicked, this, &FrmFindings::cmdRecheck_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstFindings, &QTreeWidget::itemDoubleClicked, this, &FrmFindings::lstFindings_DblClick);
  connect(lstFindings, &QWidget::customContextMenuRequested, this,
          &FrmFindings::lstFindings_ContextMenu);
  connect(header, &QHeaderView::sectionClicked, this, &FrmFindings::lstFindings_HeaderClick);
  frames_.setInterval(RunSession::kFrame);
  connect(&frames_, &QTimer::timeout, this, &FrmFindings::RunFrame);

  Form_Load();
}

void FrmFindings::Form_Load() {
  setWindowTitle(Qt8(text::kCaption));
  // Size before position: the centring below reads the outer width and height set here.
  platform::SetOuterWidth(this, layout::kFindingsWidth);
  platform::SetOuterHeight(this, layout::kFindingsHeight);
  setMinimumSize(platform::PixelsX(layout::kFindingsMinClientWidth),
                 platform::PixelsY(layout::kFindingsMinClientHeight));
  platform::SetOuterLeft(this,
                         layout::Centred(platform::ScreenWidth(), platform::OuterWidth(this)));
  platform::SetOuterTop(this,
                        layout::Centred(platform::ScreenHeight(), platform::OuterHeight(this)));
  ArrangeControls();
}

void FrmFindings::ArrangeControls() {
  const layout::FindingsPlaces p = layout::ArrangeFindings(float(platform::ClientWidth(this)),
                                                           float(platform::ClientHeight(this)));
  // The places are held by reference, so p must outlive the loop below.
  const std::pair<QWidget*, const layout::Twips&> places[] = {{lstFindings, p.lstFindings},
                                                              {lblStatus, p.lblStatus},
                                                              {chkExtras, p.chkExtras},
                                                              {cmdCopy, p.cmdCopy},
                                                              {cmdSave, p.cmdSave},
                                                              {cmdRecheck, p.cmdRecheck},
                                                              {prgCheck, p.prgCheck},
                                                              {cmdClose, p.cmdClose}};
  for (const auto& [control, at] : places) {
    platform::PlaceControl(control, at.left, at.top, at.width, at.height);
  }
  ArrangeColumns();
}

// Takes for each column the larger of its widest cell and its title, then lets the layout share
// out the room inside the list. Needs widest_ up to date and the list already placed, which is why
// ArrangeControls and ShowRows call it last.
void FrmFindings::ArrangeColumns() {
  const QFontMetrics header(lstFindings->header()->font());
  int widest[3];
  for (int column = 0; column < 3; ++column) {
    // The title's arrow takes about a character's room beside it.
    widest[column] = std::max(widest_[column],
                              header.horizontalAdvance(lstFindings->headerItem()->text(column) +
                                                       QStringLiteral("MM")));
  }
  // Inside the frame, as placed now, and beside a vertical scroll bar.
  int inside = lstFindings->contentsRect().width();
  // A visible scroll bar takes its width from the columns; without this the last one would reach
  // under it and the list would scroll sideways.
  if (lstFindings->verticalScrollBar()->isVisible()) {
    inside -= lstFindings->verticalScrollBar()->width();
  }
  const double twips = platform::TwipsPerPixelX();
  // The layout reckons in twips, the widget in pixels. At 15 twips to a pixel, 600 pixels go in as
  // 9000 twips, and a column of 3000 twips comes back as 200 pixels.
  const layout::FindingsColumns c = layout::ArrangeColumns(
      float(inside * twips), float(widest[0] * twips),
      float(widest[1] * twips), float(widest[2] * twips));
  lstFindings->setColumnWidth(0, platform::PixelsX(c.what));
  lstFindings->setColumnWidth(1, platform::PixelsX(c.path));
  lstFindings->setColumnWidth(2, platform::PixelsX(c.reason));
}

void FrmFindings::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ArrangeControls();
}

// A refused start returns before the timer runs or the window appears, so a window not yet shown
// stays hidden.
bool FrmFindings::Open(const std::string& control_text, const std::string& controlled_text) {
  if (!run_.Start(control_text, controlled_text, *this)) return false;
  frames_.start();
  platform::ShowModeless(this);
  return true;
}

// The frame runs before the test, so what the last one delivers is still shown before the timer
// stops.
void FrmFindings::RunFrame() {
  run_.Frame(*this);
  if (!run_.Active()) frames_.stop();
}

// The timer stops first, so no frame can follow Stop. Stop is given the view and must run while
// the window is still whole, before QDialog hides it.
void FrmFindings::done(int result) {
  frames_.stop();
  run_.Stop(*this);
  QDialog::done(result);
}

// Brings the list in line with a batch of model rows. A batch from row 0 starts the list afresh; a
// later one rewrites rows already listed and appends new ones. With three items, row 2 rewrites
// items_[2] and row 3 becomes a new item at index 3.
void FrmFindings::ShowRows(const ShownRows& shown) {
  const FindingsModel& model = run_.Model();
  if (shown.from == 0) {
    // clear deletes the items, so the pointers in items_ have to go with them. The widths start
    // again from zero, or the columns would keep the room of texts no longer there.
    lstFindings->clear();
    items_.clear();
    std::fill(std::begin(widest_), std::end(widest_), 0);
  }
  const QFontMetrics metrics(lstFindings->font());
  QList<QTreeWidgetItem*> added;
  for (const ShownRow& row : shown.rows) {
    QTreeWidgetItem* item = nullptr;
    if (row.row < items_.size()) {
      item = items_[row.row];
    } else {
      item = new RowItem(model, row.row);
      // The item lands at the end, so its index equals its row number only if new rows arrive in
      // order and without gaps.
      items_.push_back(item);
      added << item;
    }
    int column = 0;
    // A row may have at most three cells, the size of widest_.
    for (const std::string& cell : row.cells) {
      const QString text = platform::FromNative(cell);
      item->setText(column, text);
      // The width only grows within one list: texts of 80, 120 and 95 pixels leave 120, and
      // rewriting the longest with a shorter one does not narrow the column.
      widest_[column] = std::max(widest_[column], metrics.horizontalAdvance(text));
      ++column;
    }
  }
  // Added in one go rather than one by one, so the view updates once for the batch.
  lstFindings->addTopLevelItems(added);
  // New items were appended at the end, so a chosen order has to be made again after each batch.
  // With none chosen, a fresh list only loses its arrow.
  if (model.SortColumn() != FindingsModel::kNoColumn) {
    SortRows();
  } else if (shown.from == 0) {
    lstFindings->header()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  // Selects the first row when none is current, so that Enter and the menu key have a row to work
  // on.
  if (lstFindings->currentItem() == nullptr && lstFindings->topLevelItemCount() > 0) {
    lstFindings->setCurrentItem(lstFindings->topLevelItem(0));
  }
  ArrangeColumns();
}

void FrmFindings::SortRows() {
  const FindingsModel& model = run_.Model();
  // The items' own order is the model's, whichever way it goes.
  lstFindings->sortItems(0, Qt::AscendingOrder);
  // Set after sorting, because sortItems moves the arrow to the column it was given, here 0.
  lstFindings->header()->setSortIndicator(
      model.SortColumn(), model.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  if (QTreeWidgetItem* current = lstFindings->currentItem()) lstFindings->scrollToItem(current);
}

// The section's number is cast straight to the model's column, so the enumerators must keep the
// order of the list's columns.
void FrmFindings::lstFindings_HeaderClick(int column) {
  run_.SortBy(FindingsModel::Column(column));
  SortRows();
}

void FrmFindings::ShowStatus(const std::string& status) {
  lblStatus->setText(QString::fromUtf8(status));
}

// No value hides the bar. A value is set before the bar is shown, so it does not appear with the
// share of an earlier check.
void FrmFindings::ShowShare(std::optional<int> percent) {
  if (percent) prgCheck->setValue(*percent);
  prgCheck->setVisible(percent.has_value());
}

// Over the main window only: «Различия» keeps its own pointer.
// The focus, when on the button, goes to the list first.
void FrmFindings::ShowRecheckable(bool can) {
  // Qt passes the focus of a disabled button to the next control in the tab order, here cmdClose,
  // where the space bar would close the window.
  if (!can && cmdRecheck->hasFocus()) lstFindings->setFocus();
  cmdRecheck->setEnabled(can);
}

void FrmFindings::cmdRecheck_Click() {
  // RunFrame stopped the timer when the last check ended, so an accepted re-check has to start it
  // again.
  if (run_.Recheck(*this)) frames_.start();
}

// Qt hands a parent's pointer down only to children that have set none. Those with their own, such
// as a text box with its I-beam, are therefore covered one by one, and their pointers kept in
// covered_ until wait turns false.
void FrmFindings::ShowWaitPointer(bool wait) {
  if (!wait) {
    for (auto& [widget, cursor] : covered_) {
      // The entry is null when the widget has been destroyed in the meantime.
      if (widget) widget->setCursor(cursor);
    }
    covered_.clear();
    if (parentWidget() != nullptr) parentWidget()->unsetCursor();
    return;
  }
  QWidget* main = parentWidget();
  // With pointers already covered, a second call would save the hourglass as the widgets' own
  // pointer and later restore that.
  if (main == nullptr || !covered_.empty()) return;
  for (QWidget* child : main->findChildren<QWidget*>()) {
    // The window test leaves out children that are windows of their own, this one among them, and
    // what lies in them.
    if (child->testAttribute(Qt::WA_SetCursor) && child->window() == main) {
      covered_.emplace_back(child, child->cursor());
      child->setCursor(Qt::WaitCursor);
    }
  }
  main->setCursor(Qt::WaitCursor);
}

void FrmFindings::ShowMessage(const std::string& message) {
  platform::MsgBox(message, platform::kMsgExclamation, this);
}

void FrmFindings::cmdCopy_Click() {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(run_.Model().Records()));
}

void FrmFindings::cmdSave_Click() {
  const QString name = Qt8(text::kSaveName);
  // The title reuses the button's text without the mark for its access key: "&Abc" becomes "Abc".
  const QString path =
      QFileDialog::getSaveFileName(this, Qt8(text::kSave).remove(u'&'), QDir::home().filePath(name),
                                   Qt8(text::kSaveFilter) + QStringLiteral(" (*.txt)"));
  // An empty path means the user cancelled.
  if (path.isEmpty()) return;
  const std::string native = platform::ToNative(path);
  // An error code tests true only when it holds an error, so a successful save stays silent.
  if (const std::error_code error = run_.Model().Save(native)) {
    platform::MsgBox(std::string(text::kNotSaved) + "\n" + native + "\n" + error.message(),
                     platform::kMsgExclamation, this);
  }
}

bool FrmFindings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstFindings && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return is the main key, Enter the one on the keypad. The press is swallowed even with no
    // current row, or it could go on to the dialog and press a default button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (QTreeWidgetItem* item = lstFindings->currentItem()) lstFindings_DblClick(item);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The answer may come after the window has gone.
void FrmFindings::Open(const FolderToOpen& open) {
  // A copy, since the callback may run long after open has gone. The QPointer turns null if the
  // window is destroyed first, and the box then appears without a parent.
  const std::string folder = open.folder;
  OpenFolder(open, [window = QPointer<FrmFindings>(this), folder] {
    platform::MsgBox(std::string(text::kNoFolderOpener) + "\n" + folder, platform::kMsgExclamation,
                     window.data());
  });
}

void FrmFindings::lstFindings_DblClick(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  Open(run_.Model().InCopy(static_cast<RowItem*>(item)->Row()));
}

void FrmFindings::lstFindings_ContextMenu(const QPoint& at) {
  QTreeWidgetItem* item = lstFindings->itemAt(at);
  // The menu key can ask for a menu at a point where no row lies; the current row then stands in.
  if (item == nullptr) item = lstFindings->currentItem();
  if (item == nullptr) return;
  lstFindings->setCurrentItem(item);
  // The actions keep the row's number, not the item: the timer goes on ticking while the menu is
  // open, and ShowRows may delete the items meanwhile.
  const std::size_t row = static_cast<RowItem*>(item)->Row();
  QMenu menu(this);
  mnuRow = &menu;
  menu.setObjectName(QStringLiteral("mnuRow"));
  menu.addAction(Qt8(text::kOpenInCopy), this, [this, row] { Open(run_.Model().InCopy(row)); });
  menu.addAction(Qt8(text::kOpenInControl), this,
                 [this, row] { Open(run_.Model().InControl(row)); });
  menu.addAction(Qt8(text::kCopyPath), this, [this, row] {
    QGuiApplication::clipboard()->setText(platform::FromNative(run_.Model().CopyPath(row)));
  });
  // exec returns once the menu has closed. The menu lives on the stack, so mnuRow must be cleared
  // before this method ends.
  menu.exec(lstFindings->viewport()->mapToGlobal(at));
  mnuRow = nullptr;
}

}  // namespace mirvel
