#pragma once
// The UDP remote-control listener: one socket and one worker. Each datagram from an allowed
// sender, within the rate limit and with the marker, is checked and answered by the worker, while
// the command itself is started on the UI thread (the runner), one at a time in arrival order.
//
// Settings (settings store, section "RemoteControl"): Bind, the address the socket binds to
// (127.0.0.1); Port (5061; 0 takes a free one); Allow, the senders answered (empty: this machine's
// own addresses; "*": any); PerSecond, the commands taken per second (10).

#include "liveview/RemoteCommand.h"

#include <QHostAddress>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

inline constexpr int kRemoteControlPort = 5061;

struct REMOTE_CONTROL_SETTINGS {
  QString bind = QStringLiteral("127.0.0.1");
  int port = kRemoteControlPort;
  QString allow;
  int perSecond = 10;
};
REMOTE_CONTROL_SETTINGS ReadRemoteControlSettings();

class CRemoteControl {
public:
  // Starts the command on the file (empty for a stop without a path) on the UI thread, without
  // waiting for a device; done, called once from any thread, gets its result. The reply says
  // success only for 1. The runner returns the file the command writes, which the reply names
  // (empty: the file asked).
  using Done = std::function<void(int result)>;
  using Runner =
      std::function<QString(const REMOTE_COMMAND& command, const QString& file, Done done)>;
  // The folders a command may write below; asked on the UI thread for every command.
  using Roots = std::function<QStringList()>;

  CRemoteControl() = default;
  ~CRemoteControl();
  CRemoteControl(const CRemoteControl&) = delete;
  CRemoteControl& operator=(const CRemoteControl&) = delete;

  // 0 when the listener runs, -1 when the socket cannot be opened (no thread then). The runner
  // and the roots are not called once owner is gone.
  int Start(const REMOTE_CONTROL_SETTINGS& settings, QObject* owner, Roots roots, Runner runner);
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }
  // The port the socket is bound to, 0 when none.
  int Port() const { return m_port.load(); }
  // Datagrams answered, and those dropped for their sender or the rate.
  int Answered() const { return m_answered.load(); }
  int Refused() const { return m_refused.load(); }

private:
  struct SHARED;

  std::thread m_thread;
  std::shared_ptr<SHARED> m_shared;
  std::atomic<int> m_port{0};
  std::atomic<int> m_answered{0};
  std::atomic<int> m_refused{0};
};

// Sends one datagram to the port (5061) of an IPv4 address from a socket of its own; false when
// it could not be sent. No command of the program sends one; peers and tests do.
bool SendRemoteControlDatagram(const QHostAddress& address, const QByteArray& data,
                               int port = kRemoteControlPort);
