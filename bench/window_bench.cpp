// Times the main window's run on the display in use, in process: from the
// start button's click until the run's closing box, with the label painted as the
// window paints it.
//
//   mirvel-window-bench CONTROL COPY LIST_FOLDER RUNS
//
// Prints one line per run: seconds and the label's paints.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "startup/qt/platform.h"
#include "ui/qt/frm_main.h"

namespace {

class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s CONTROL COPY LIST_FOLDER RUNS\n", argv[0]);
    return 2;
  }
  using namespace mirvel;
  std::string box;
  platform::SetMessageSink([&](const std::string& text, int) { box = text; });
  FrmMain frm(std::string(argv[3]) + "/TREE.DAT");
  platform::ShowModeless(&frm);
  QElapsedTimer wait;
  wait.start();
  while (!(frm.windowHandle() && frm.windowHandle()->isExposed()) && wait.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  frm.txtInp->setText(platform::FromNative(argv[1]));
  frm.txtOut->setText(platform::FromNative(argv[2]));
  PaintCount count;
  frm.lblMsg->installEventFilter(&count);
  const int runs = std::atoi(argv[4]);
  for (int i = 0; i < runs; ++i) {
    box.clear();
    count.paints = 0;
    QElapsedTimer timer;
    timer.start();
    frm.cmdStart_Click();
    // The button only starts the run; it ends once its closing box is shown.
    while (frm.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (box != "Сравнение закончено. ОК!") {
      std::fprintf(stderr, "the run did not succeed: %s\n", box.c_str());
      return 1;
    }
    std::printf("%.4f %d\n", seconds, count.paints);
    std::fflush(stdout);
    QCoreApplication::processEvents();
  }
  return 0;
}
