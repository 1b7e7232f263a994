#include "ui/dialog_look.h"

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QWindow>

#include "startup/look.h"
#include "startup/platform.h"

namespace mirvel {
namespace {

// Holds a window's outer size with its size fixed, so that the window
// manager never frames it as a resizable window.
class SizeLock : public QObject {
 public:
  explicit SizeLock(QWidget* window)
      : QObject(window),
        window_(window),
        outer_(platform::PixelsX(platform::OuterWidth(window)),
               platform::PixelsY(platform::OuterHeight(window))) {
    window->setFixedSize(window->size());
    window->installEventFilter(this);
  }

 protected:
  // Installed after the platform's own filter, so this runs before it and
  // the client size it then asks for is already allowed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == window_ && (type == QEvent::Show || type == QEvent::Expose ||
                               type == QEvent::Resize || type == QEvent::WindowActivate)) {
      Check();
    }
    return false;
  }

 private:
  void Check() {
    const QWindow* handle = window_->windowHandle();
    if (!window_->isVisible() || handle == nullptr) return;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull()) return;
    window_->removeEventFilter(this);
    window_->setFixedSize(outer_.width() - frame.left() - frame.right(),
                          outer_.height() - frame.top() - frame.bottom());
    deleteLater();
  }

  QWidget* window_;
  QSize outer_;
};

}  // namespace

void MakeFixedDialog(QDialog* dialog, const QColor& background) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  dialog->setSizeGripEnabled(false);
  // No icon in the title bar: an empty picture rather than the program's.
  QPixmap no_icon(16, 16);
  no_icon.fill(Qt::transparent);
  dialog->setWindowIcon(QIcon(no_icon));
  dialog->setFont(look::WindowFont());
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Window, background);
  dialog->setPalette(palette);
  dialog->setAutoFillBackground(true);
}

void FixOuterSize(QWidget* window) { new SizeLock(window); }

}  // namespace mirvel
