/*
 * Starts the Qt program: application object first, then icon, translation and Main, then the event
 * loop.
 */
#include <QApplication>

#include "startup/qt/look.h"
#include "startup/qt/platform.h"
#include "startup/qt/start.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(mirvel::look::ProgramIcon());
  mirvel::platform::LoadToolkitTranslation();
  mirvel::Main();
  return app.exec();
}
