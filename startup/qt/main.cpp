#include <QApplication>

#include "startup/look.h"
#include "startup/start.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(mirvel::look::ProgramIcon());
  mirvel::Main();
  return app.exec();
}
