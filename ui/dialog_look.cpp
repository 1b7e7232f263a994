#include "ui/dialog_look.h"

#include <QDialog>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "startup/look.h"

namespace mirvel {
namespace {

class SizeLock : public QObject {
 public:
  explicit SizeLock(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  // Installed after the platform's own filter, so this runs before it.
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
    if (!window_->isVisible()) return;
    const QWindow* handle = window_->windowHandle();
    const bool framed = handle != nullptr && !handle->frameMargins().isNull();
    if (framed) {
      // Let the outer size be applied to the real frame first.
      window_->setMinimumSize(0, 0);
      window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      window_->removeEventFilter(this);
      deleteLater();
    }
    QPointer<QWidget> window = window_;
    QTimer::singleShot(0, window_, [window] {
      if (window != nullptr) window->setFixedSize(window->size());
    });
  }

  QWidget* window_;
};

}  // namespace

void MakeFixedDialog(QDialog* dialog, const QColor& background) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  dialog->setSizeGripEnabled(false);
  dialog->setFont(look::WindowFont());
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Window, background);
  dialog->setPalette(palette);
  dialog->setAutoFillBackground(true);
}

void KeepShownSize(QWidget* window) { new SizeLock(window); }

}  // namespace mirvel
