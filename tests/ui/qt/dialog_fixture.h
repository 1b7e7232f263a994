// What the dialog tests share: the current directory and the drives put back
// after each test, and acting on a modal dialog once it shows.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <chrono>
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

  // Runs act on the modal dialog of type Dialog once it shows, and its
  // activation step is through. Until then events may be serviced (a look
  // that waits for a file system does), so it is watched for up to a
  // generous limit. A dialog of another type is closed, so that the test
  // fails instead of hanging.
  template <class Dialog>
  static void WhenShown(std::function<void(Dialog*)> act) {
    WatchFor(act, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  }

  QString start_dir_;

 private:
  template <class Dialog>
  static void WatchFor(std::function<void(Dialog*)> act,
                       std::chrono::steady_clock::time_point give_up) {
    QTimer::singleShot(std::chrono::milliseconds(5), [act, give_up] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = dynamic_cast<Dialog*>(modal);
      if (modal != nullptr && dialog == nullptr) {
        ADD_FAILURE() << "another dialog shown";
        modal->hide();
        return;
      }
      bool ready = dialog != nullptr;
      if constexpr (requires { dialog->Activating(); }) {
        ready = ready && !dialog->Activating();
      }
      if (ready) return act(dialog);
      if (std::chrono::steady_clock::now() >= give_up) {
        ADD_FAILURE() << "no such dialog shown";
        return;
      }
      WatchFor(act, give_up);
    });
  }
};

}  // namespace mirvel::testing
