#include "ui/qt/frm_findings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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

}  // namespace

FrmFindings::FrmFindings(QWidget* owner, RunSession& session, std::string list_path)
    : QDialog(owner, Qt::Window),
      OpenFolder([](const QUrl& folder) { QDesktopServices::openUrl(folder); }),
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
  lstFindings->setUniformRowHeights(true);
  lstFindings->setSelectionMode(QAbstractItemView::SingleSelection);
  lstFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The path takes what the other two columns leave.
  QHeaderView* header = lstFindings->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  lstFindings->setColumnWidth(0, platform::PixelsX(layout::kColumnWhatWidth));
  lstFindings->setColumnWidth(2, platform::PixelsX(layout::kColumnReasonWidth));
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
  prgCheck = new QProgressBar(this);
  prgCheck->setObjectName(QStringLiteral("prgCheck"));
  prgCheck->setRange(0, 100);
  prgCheck->setTextVisible(false);
  prgCheck->hide();
  cmdClose = look::NewPushButton("cmdClose", text::kClose, this);
  setTabOrder(lstFindings, chkExtras);
  setTabOrder(chkExtras, cmdCopy);
  setTabOrder(cmdCopy, cmdSave);
  setTabOrder(cmdSave, cmdClose);

  connect(chkExtras, &QCheckBox::toggled, this,
          [this](bool ticked) { run_.ShowExtras(ticked, *this); });
  connect(cmdCopy, &QPushButton::clicked, this, &FrmFindings::cmdCopy_Click);
  connect(cmdSave, &QPushButton::clicked, this, &FrmFindings::cmdSave_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstFindings, &QTreeWidget::itemDoubleClicked, this, &FrmFindings::lstFindings_DblClick);
  frames_.setInterval(RunSession::kFrame);
  connect(&frames_, &QTimer::timeout, this, &FrmFindings::RunFrame);

  Form_Load();
}

void FrmFindings::Form_Load() {
  setWindowTitle(Qt8(text::kCaption));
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
  const std::pair<QWidget*, const layout::Twips&> places[] = {{lstFindings, p.lstFindings},
                                                              {lblStatus, p.lblStatus},
                                                              {chkExtras, p.chkExtras},
                                                              {cmdCopy, p.cmdCopy},
                                                              {cmdSave, p.cmdSave},
                                                              {prgCheck, p.prgCheck},
                                                              {cmdClose, p.cmdClose}};
  for (const auto& [control, at] : places) {
    platform::PlaceControl(control, at.left, at.top, at.width, at.height);
  }
}

void FrmFindings::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ArrangeControls();
}

bool FrmFindings::Open(const std::string& control_text, const std::string& controlled_text) {
  if (!run_.Start(control_text, controlled_text, *this)) return false;
  frames_.start();
  platform::ShowModeless(this);
  return true;
}

void FrmFindings::RunFrame() {
  run_.Frame(*this);
  if (!run_.Active()) frames_.stop();
}

void FrmFindings::done(int result) {
  frames_.stop();
  run_.Stop(*this);
  QDialog::done(result);
}

void FrmFindings::ShowRows(std::size_t kept) {
  while (std::size_t(lstFindings->topLevelItemCount()) > kept) {
    delete lstFindings->takeTopLevelItem(lstFindings->topLevelItemCount() - 1);
  }
  const std::vector<RunFinding>& rows = run_.Model().Rows();
  QList<QTreeWidgetItem*> items;
  for (std::size_t row = kept; row < rows.size(); ++row) {
    QStringList cells;
    for (const std::string& cell : FindingsModel::Cells(rows[row]))
      cells << platform::FromNative(cell);
    items << new QTreeWidgetItem(cells);
  }
  lstFindings->addTopLevelItems(items);
}

void FrmFindings::ShowStatus(const std::string& status) {
  lblStatus->setText(QString::fromUtf8(status));
}

void FrmFindings::ShowShare(std::optional<int> percent) {
  if (percent) prgCheck->setValue(*percent);
  prgCheck->setVisible(percent.has_value());
}

// Over the main window only: «Различия» keeps its own pointer.
void FrmFindings::ShowWaitPointer(bool wait) {
  if (!wait) {
    for (auto& [widget, cursor] : covered_) {
      if (widget) widget->setCursor(cursor);
    }
    covered_.clear();
    if (parentWidget() != nullptr) parentWidget()->unsetCursor();
    return;
  }
  QWidget* main = parentWidget();
  if (main == nullptr || !covered_.empty()) return;
  for (QWidget* child : main->findChildren<QWidget*>()) {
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
  const QString path =
      QFileDialog::getSaveFileName(this, Qt8(text::kSave).remove(u'&'), QDir::home().filePath(name),
                                   Qt8(text::kSaveFilter) + QStringLiteral(" (*.txt)"));
  if (path.isEmpty()) return;
  const std::string native = platform::ToNative(path);
  if (const std::error_code error = run_.Model().Save(native)) {
    platform::MsgBox(std::string(text::kNotSaved) + "\n" + native + "\n" + error.message(),
                     platform::kMsgExclamation, this);
  }
}

// The file's folder in the control tree, in the system's file manager: the
// path goes as a URL, never into a command line.
void FrmFindings::lstFindings_DblClick(QTreeWidgetItem* item) {
  const int row = lstFindings->indexOfTopLevelItem(item);
  if (row < 0) return;
  OpenFolder(QUrl::fromLocalFile(platform::FromNative(run_.Model().FolderOf(std::size_t(row)))));
}

}  // namespace mirvel
