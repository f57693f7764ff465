#include "foundation/PelvoExceptionHandler.h"
#include "platform/Folders.h"
#include "shell/QelDvrClientApp.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  InstallCrashReportHandler();
  QApplication app(argc, argv);
  QApplication::setApplicationName("VornZUD");
  ApplySkinTheme();

  QString error;
  if (!Folders::Init(QApplication::arguments(), &error)) {
    QMessageBox::critical(nullptr, "VornZUD", error);
    return 1;
  }
  // The executable's folder may be read-only; reports belong with the program's own files.
  SetCrashReportPath(QFile::encodeName(Folders::ProgramPath("vornzud.RPT")).constData());

  CQelDvrClientApp theApp;
  if (!theApp.InitInstance()) {
    theApp.ExitInstance();
    return 1;
  }
  return QApplication::exec();
}
