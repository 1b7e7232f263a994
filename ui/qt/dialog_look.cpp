#include "ui/qt/dialog_look.h"

#include <QDialog>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include "startup/qt/look.h"

namespace mirvel {

void MakeFixedDialog(QDialog* dialog, look::Rgb background) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  dialog->setSizeGripEnabled(false);
  // No icon in the title bar: an empty picture rather than the program's.
  QPixmap no_icon(16, 16);
  no_icon.fill(Qt::transparent);
  dialog->setWindowIcon(QIcon(no_icon));
  dialog->setFont(look::WindowFont());
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Window, look::ToQColor(background));
  dialog->setPalette(palette);
  dialog->setAutoFillBackground(true);
}

}  // namespace mirvel
