#include "foundation/PelvoExceptionHandler.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/TermSignals.h"
#include "shell/QelDvrClientApp.h"
#include "users/RestartFlag.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[]) {
  InstallCrashReportHandler();
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineCheck check = CheckCommandLine(arguments);
  if (check.outcome == CommandLineCheck::Help) {
    std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (check.outcome == CommandLineCheck::Refused) {
    std::fprintf(stderr, "vornzud: %s\n\n%s", check.problem.toLocal8Bit().constData(),
                 CommandLineHelp().toLocal8Bit().constData());
    return 2;
  }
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

  // Asked to end from outside: the exit without its question, which closes every recording with
  // its row; before the main window stands, the end of every loop, so that a start-up dialog
  // (registration, login) closes as if cancelled and the program ends as it does then.
  bool endAsked = false;
  OnTerminationRequest(&app, [&endAsked] {
    g_nRestartFlag = 1;
    if (g_closeForRestart) {
      g_closeForRestart();
    } else {
      endAsked = true;
      QApplication::exit(0); // quit() would wait for the main loop
    }
  });
  CQelDvrClientApp theApp;
  if (!theApp.InitInstance()) {
    theApp.ExitInstance();
    return 1;
  }
  if (endAsked && g_closeForRestart) // asked while the main window was being made
    QMetaObject::invokeMethod(
        &app, [] { g_closeForRestart(); }, Qt::QueuedConnection);
  return QApplication::exec();
}
