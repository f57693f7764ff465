#include "platform/Folders.h"
#include "shell/QelDvrClientApp.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VornZUD");

  QString error;
  if (!Folders::Init(QApplication::arguments(), &error)) {
    QMessageBox::critical(nullptr, "VornZUD", error);
    return 1;
  }

  CQelDvrClientApp theApp;
  if (!theApp.InitInstance()) {
    theApp.ExitInstance();
    return 1;
  }
  return QApplication::exec();
}
