// A program that claims a program folder as the client does at its start, for the tests that
// start two at one instant or restart one.
//
// instance_helper <folder> [--wait-pid <pid>]: waits for a line on its input, then claims (as a
// restarted program when given the pid): "running <pid>" and it keeps the folder, printing
// "raised" for each later start that asked it to show itself, until its input closes; or
// "refused raised" / "refused alone" by whether the running program confirmed, and it ends.
//
// instance_helper --hold-in-exit <folder>: leaves a child that locked the folder and ended, and
// keeps it a zombie that still holds the lock, as a program does in its exit between losing its
// memory and closing its files: "exiting <pid of the child>". A line on its input lets the lock
// go ("released"); the end of its input reaps the child and ends.
#include "platform/ProgramRestart.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int holdInExit(const char* folder) {
  // The lock belongs to the open folder, which this process keeps open after the child is gone.
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return 2;
  const pid_t child = ::fork();
  if (child < 0)
    return 2;
  if (child == 0)
    ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  siginfo_t info{};
  if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) != 0 || info.si_status != 0)
    return 2;
  std::printf("exiting %d\n", int(child));
  std::fflush(stdout);
  char line[64];
  if (std::fgets(line, sizeof line, stdin)) {
    ::close(fd);
    std::printf("released\n");
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin)) {
    }
  }
  ::waitpid(child, nullptr, 0);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-in-exit") == 0)
    return holdInExit(argv[2]);
  QCoreApplication app(argc, argv);
  if (argc < 2)
    return 2;
  char line[64];
  if (!std::fgets(line, sizeof line, stdin))
    return 2;
  SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  if (!instance.Claim(WaitPidArgument(app.arguments()))) {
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
