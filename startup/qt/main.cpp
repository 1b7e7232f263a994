/*
 * Runs start-up and the event loop after creating the QApplication, which the icon's QPixmap
 * needs.
 */
#include <QApplication>

#include "startup/qt/look.h"
#include "startup/qt/start.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(mirvel::look::ProgramIcon());
  mirvel::Main();
  return app.exec();
}
