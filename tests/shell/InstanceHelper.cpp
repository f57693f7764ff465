// A program that claims a program folder as the client does at its start, for the tests that
// start two at one instant. Arguments: the folder. It waits for a line on its input, then claims:
// "running <pid>" and it keeps the folder, printing "raised" for each later start that asked it to
// show itself, until its input closes; or "refused raised" / "refused alone" by whether the
// running program confirmed, and it ends.
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2)
    return 2;
  char line[64];
  if (!std::fgets(line, sizeof line, stdin))
    return 2;
  SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  if (!instance.Claim()) {
    const bool raised = instance.ActivateRunning(20000);
    std::printf("refused %s\n", raised ? "raised" : "alone");
    std::fflush(stdout);
    return 1;
  }
  std::printf("running %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
  std::fflush(stdout);
  QObject::connect(&instance, &SingleInstance::activationRequested, [] {
    std::printf("raised\n");
    std::fflush(stdout);
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char rest[64];
    if (::read(STDIN_FILENO, rest, sizeof rest) <= 0)
      app.quit();
  });
  return app.exec();
}
