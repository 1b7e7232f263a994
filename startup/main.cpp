/*
 * Creates the QApplication before mirvel::Main, then runs the event loop.
 */
#include <QApplication>

#include "startup/start.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  mirvel::Main();
  return app.exec();
}
