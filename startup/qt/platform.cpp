#include "startup/qt/platform.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "compare/list_file.h"

namespace mirvel::platform {
namespace {

constexpr double kTwipsPerInch = 1440.0;

MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

std::function<void()>& EndHook() {
  static std::function<void()> hook;
  return hook;
}

// The frame last reported for any window: assumed for a window that is not
// framed yet.
QMargins& LastFrame() {
  static QMargins frame;
  return frame;
}

QMargins FrameOf(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (window->isVisible() && handle != nullptr) {
    const QMargins real = handle->frameMargins();
    if (!real.isNull()) {
      LastFrame() = real;
      return real;
    }
  }
  return LastFrame();
}

constexpr int kNotAsked = std::numeric_limits<int>::min();

// What was asked of a window before the window manager framed it.
struct Asked {
  QMargins frame;  // the frame assumed then
  int outer_width = -1;
  int outer_height = -1;
  int left = kNotAsked;
  int top = kNotAsked;
  bool fixed = false;  // the user may not resize it
};

// Keeps the outer size and place asked for a window until the window
// manager has framed it, then applies them again with the real frame.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("mirvelFrameKeeper"));
    window->installEventFilter(this);
  }

  // The keeper of a window not framed yet, or nullptr once it is framed.
  static Asked* Of(QWidget* window) {
    if (window->isVisible() && window->windowHandle() != nullptr &&
        !window->windowHandle()->frameMargins().isNull()) {
      return nullptr;
    }
    auto* keeper = window->findChild<FrameKeeper*>(QStringLiteral("mirvelFrameKeeper"),
                                                   Qt::FindDirectChildrenOnly);
    if (keeper == nullptr) keeper = new FrameKeeper(window);
    keeper->asked_.frame = FrameOf(window);
    return &keeper->asked_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Expose:
      case QEvent::WindowActivate:
        if (watched == window_) Check();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Check() {
    const QWindow* handle = window_->windowHandle();
    if (!window_->isVisible() || handle == nullptr) return;
    const QMargins real = handle->frameMargins();
    if (real.isNull()) return;
    LastFrame() = real;
    QWidget* window = window_;
    const Asked asked = asked_;
    window->removeEventFilter(this);
    deleteLater();  // the frame is known from now on
    if (real != asked.frame) {
      QSize client = window->size();
      if (asked.outer_width >= 0) client.setWidth(asked.outer_width - real.left() - real.right());
      if (asked.outer_height >= 0) client.setHeight(asked.outer_height - real.top() - real.bottom());
      if (asked.fixed) {
        window->setFixedSize(client);
      } else {
        window->resize(client);
      }
    }
    // A place asked for before the window was framed may have gone to the
    // inside of the frame.
    const QPoint at(asked.left != kNotAsked ? asked.left : window->x(),
                    asked.top != kNotAsked ? asked.top : window->y());
    if (window->frameGeometry().topLeft() != at) window->move(at);
  }

  QWidget* window_;
  Asked asked_;
};

void SetOuterSize(QWidget* window, int width, int height) {
  const QMargins frame = FrameOf(window);
  Asked* asked = FrameKeeper::Of(window);
  QSize client = window->size();
  if (width >= 0) {
    client.setWidth(width - frame.left() - frame.right());
    if (asked != nullptr) asked->outer_width = width;
  }
  if (height >= 0) {
    client.setHeight(height - frame.top() - frame.bottom());
    if (asked != nullptr) asked->outer_height = height;
  }
  window->resize(client);
}

// A top-level window's position is that of its frame.
void SetOuterPlace(QWidget* window, int left, int top) {
  if (Asked* asked = FrameKeeper::Of(window)) {
    if (left != kNotAsked) asked->left = left;
    if (top != kNotAsked) asked->top = top;
  }
  window->move(left != kNotAsked ? left : window->x(), top != kNotAsked ? top : window->y());
}

QScreen* Screen() { return QGuiApplication::primaryScreen(); }

void FlushDisplay() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->connection() != nullptr) xcb_flush(x11->connection());
}

}  // namespace

QString FromNative(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string ToNative(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

double TwipsPerPixelX() { return kTwipsPerInch / Screen()->logicalDotsPerInchX(); }
double TwipsPerPixelY() { return kTwipsPerInch / Screen()->logicalDotsPerInchY(); }
int PixelsX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int PixelsY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }

double ScreenWidth() { return Screen()->geometry().width() * TwipsPerPixelX(); }
double ScreenHeight() { return Screen()->geometry().height() * TwipsPerPixelY(); }

double OuterWidth(const QWidget* window) {
  const QMargins frame = FrameOf(window);
  return (window->width() + frame.left() + frame.right()) * TwipsPerPixelX();
}

double OuterHeight(const QWidget* window) {
  const QMargins frame = FrameOf(window);
  return (window->height() + frame.top() + frame.bottom()) * TwipsPerPixelY();
}

void SetOuterWidth(QWidget* window, double twips) {
  SetOuterSize(window, PixelsX(twips), -1);
}

void SetOuterHeight(QWidget* window, double twips) {
  SetOuterSize(window, -1, PixelsY(twips));
}

void FixOuterSize(QWidget* window) {
  window->setFixedSize(window->size());
  if (Asked* asked = FrameKeeper::Of(window)) asked->fixed = true;
}

void SetOuterLeft(QWidget* window, double twips) { SetOuterPlace(window, PixelsX(twips), kNotAsked); }

void SetOuterTop(QWidget* window, double twips) { SetOuterPlace(window, kNotAsked, PixelsY(twips)); }

double ClientWidth(const QWidget* window) { return window->width() * TwipsPerPixelX(); }
double ClientHeight(const QWidget* window) { return window->height() * TwipsPerPixelY(); }

void PlaceControl(QWidget* control, double left, double top, double width,
                  double height) {
  const int x = PixelsX(left);
  const int y = PixelsY(top);
  // Both edges are rounded, so neighbours meet where their twips meet.
  control->setGeometry(x, y, PixelsX(left + width) - x, PixelsY(top + height) - y);
}

void PlaceControl(QWidget* control, const layout::Twips& place) {
  PlaceControl(control, place.left, place.top, place.width, place.height);
}

void ShowModeless(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {

// Brings a modal window back at once when it is minimized: window managers
// that ignore the hints give it a minimize button, and a hidden modal would
// leave the program's other windows blocked with no way back.
class ModalKeeper : public QObject {
 public:
  explicit ModalKeeper(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("mirvelModalKeeper"));
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowStateChange && window != nullptr &&
        window->isMinimized()) {
      // After the change is through: the window manager may still be at it.
      QTimer::singleShot(0, window, [window] {
        if (!window->isVisible()) return;  // closed meanwhile
        window->showNormal();
        window->raise();
        window->activateWindow();
      });
    }
    return false;
  }
};

void KeepModalShown(QWidget* window) {
  if (window->findChild<QObject*>(QStringLiteral("mirvelModalKeeper"),
                                  Qt::FindDirectChildrenOnly) == nullptr) {
    new ModalKeeper(window);
  }
}

}  // namespace

void ShowModal(QDialog* dialog) {
  KeepModalShown(dialog);
  dialog->exec();
}

void Unload(QWidget* window) { delete window; }

void MsgBox(const std::string& text, int style, QWidget* owner) {
  if (Sink()) {
    Sink()(text, style);
    return;
  }
  QMessageBox box(style == kMsgExclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromLatin1(kAppTitle), FromNative(text), QMessageBox::Ok,
                  owner);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setIcon(QIcon());  // a standard push button
  KeepModalShown(&box);
  box.exec();
}

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void SetWaitPointer(bool wait) {
  if (wait) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  }
  FlushDisplay();  // the thread may stay busy: send the change now
}

void RepaintNow(QWidget* widget) {
  widget->repaint();
  FlushDisplay();
}

void ServiceEvents() { QCoreApplication::processEvents(); }

void ServiceEventsButInput() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EndAtOnce() {
  if (EndHook()) {
    EndHook()();
    return;
  }
  // What the program's streams hold goes to their files, but a stream held
  // by another thread (a run stuck in a write on a file system that does not
  // answer) is not waited for long.
  const auto flushed = std::make_shared<std::atomic<bool>>(false);
  std::thread([flushed] {
    std::fflush(nullptr);
    *flushed = true;
  }).detach();
  for (int i = 0; i < 100 && !*flushed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EndListBeingWritten();
  _exit(0);
}

void SetEndHook(std::function<void()> hook) { EndHook() = std::move(hook); }

bool MakeDriveCurrent(const std::string& drive) { return ::chdir(drive.c_str()) == 0; }

bool LoadToolkitTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    return true;
  }
  delete translator;
  return false;
}

}  // namespace mirvel::platform
