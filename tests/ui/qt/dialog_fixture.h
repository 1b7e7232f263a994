// What the dialog tests share: the current directory and the drives put back
// after each test, and acting on a modal dialog once it shows.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <functional>

#include "startup/qt/drives.h"
#include "tests/ui/qt/ui_fixture.h"

namespace mirvel::testing {

class DialogFixture : public PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    start_dir_ = QDir::currentPath();
  }
  void TearDown() override {
    QDir::setCurrent(start_dir_);
    drives::SetDriveSource({});
    PlatformFixture::TearDown();
  }

  // Runs act on the modal dialog of type Dialog once it shows. A dialog of
  // another type is closed, so that the test fails instead of hanging.
  // A dialog whose activation step is still running is waited for.
  template <class Dialog>
  static void WhenShown(std::function<void(Dialog*)> act) {
    QTimer::singleShot(0, [act] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = dynamic_cast<Dialog*>(modal);
      if (dialog == nullptr) {
        ADD_FAILURE() << "no such dialog shown";
        if (modal != nullptr) modal->hide();
        return;
      }
      if constexpr (requires { dialog->Activating(); }) {
        if (dialog->Activating()) return WhenShown(act);
      }
      act(dialog);
    });
  }

  QString start_dir_;
};

}  // namespace mirvel::testing
