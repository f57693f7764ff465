/*
 * Carries a signal into Qt's event loop through a pipe: the signal handler writes a byte, and a
 * socket notifier on the read end drains the pipe and calls the program's handler. The pipe is
 * made once and kept for later calls.
 */
#include "platform/TermSignals.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onTermination(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

QPointer<QSocketNotifier>& Notifier() {
  static QPointer<QSocketNotifier> notifier;
  return notifier;
}

} // namespace

bool OnTerminationRequest(QObject* context, std::function<void()> handler) {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  // Deleting the old notifier also ends its connection, and so the earlier handler.
  delete Notifier().data();
  Notifier() = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
  QObject::connect(Notifier(), &QSocketNotifier::activated, context,
                   [handler = std::move(handler)] {
                     char bytes[16];
                     // Draining stops the notifier from firing again; signals that arrived close
                     // together may share one call. The non-blocking read ends the loop on an
                     // empty pipe.
                     while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
                     }
                     handler();
                   });
  struct sigaction action {};
  action.sa_handler = onTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    if (::sigaction(signal, &action, nullptr) != 0)
      return false;
  return true;
}
