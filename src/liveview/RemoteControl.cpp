/*
 * Runs the UDP listener on a worker thread that owns the socket and hands commands to the UI
 * thread. Start blocks until the worker reports its bind, then publishes the port and the shared
 * state. For a datagram that passes the sender and rate checks and parses, the worker posts the
 * command, waits on one promise for the result and on another for the written file's name, then
 * replies. It reads the next datagram after that, so a slow command delays those behind it. Stop
 * raises the shared flag and joins the worker.
 */
#include "liveview/RemoteControl.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "platform/SettingsStore.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"
#include "platform/ThreadHandoff.h"

#include <QNetworkProxy>
#include <QUdpSocket>

#include <future>

namespace {

// How long the worker sleeps between looks at its stop flag.
constexpr int kPollMs = 100;
// A command the UI thread has not run by then is answered with failure.
constexpr int kCommandDeadlineMs = 60000;

QString Key(const char* name) { return QStringLiteral("RemoteControl/") + QLatin1String(name); }

} // namespace

// The worker and the posted closures hold this by shared_ptr, so a command that reaches the UI
// thread after the worker has left still finds its flag, owner and callbacks alive.
struct CRemoteControl::SHARED {
  std::atomic<bool> stop{false};
  QPointer<QObject> owner;
  Roots roots;
  Runner runner;
};

REMOTE_CONTROL_SETTINGS ReadRemoteControlSettings() {
  REMOTE_CONTROL_SETTINGS s;
  s.bind = SettingsStore::value(Key("Bind"), s.bind).toString();
  s.port = SettingsStore::value(Key("Port"), s.port).toInt();
  s.allow = SettingsStore::value(Key("Allow"), s.allow).toString();
  s.perSecond = SettingsStore::value(Key("PerSecond"), s.perSecond).toInt();
  return s;
}

CRemoteControl::~CRemoteControl() { Stop(); }

int CRemoteControl::Start(const REMOTE_CONTROL_SETTINGS& settings, QObject* owner, Roots roots,
                          Runner runner) {
  // A second Start on a running listener changes nothing: the new settings and callbacks are
  // dropped.
  if (IsRunning())
    return 0;
  auto shared = std::make_shared<SHARED>();
  shared->owner = owner;
  shared->roots = std::move(roots);
  shared->runner = std::move(runner);
  std::promise<int> bound;
  std::future<int> port = bound.get_future();
  m_thread = StartProgramThread("remote control", [this, settings, shared,
                                                   bound = std::move(bound)]() mutable {
    // The socket lives and dies on this thread, which has no event loop: it only waits.
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    const QHostAddress address(settings.bind);
    // Text that is no IP address gives a null address, which counts as a failed bind.
    const bool ok = !address.isNull() &&
                    socket.bind(address, quint16(settings.port), QAbstractSocket::DontShareAddress);
    if (ok) {
      socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 1024);
      socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024);
    }
    bound.set_value(ok ? socket.localPort() : -1);
    if (!ok)
      return;
    RemoteAllowList allow(settings.allow);
    RemoteRateLimit rate(settings.perSecond);
    while (!shared->stop.load()) {
      // The wait is capped at 100 ms so that the stop flag is looked at even when no datagram
      // comes.
      if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(kPollMs)) {
        if (socket.state() != QAbstractSocket::BoundState)
          return;
        continue;
      }
      QHostAddress sender;
      quint16 senderPort = 0;
      // A longer datagram loses what lies beyond 1024 bytes; the buffer is then cut to the length
      // received.
      QByteArray datagram(kRemoteDatagramMax, '\0');
      const qint64 got =
          socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
      if (got < 0)
        continue;
      datagram.truncate(got);
      bool isIpv4 = false;
      const quint32 from = sender.toIPv4Address(&isIpv4);
      // The order matters: a refused sender takes nothing from the rate limit, while an allowed
      // one pays even for a datagram that fails to parse.
      if (!isIpv4 || !allow.Allows(from) || !rate.Take(NowMs())) {
        ++m_refused;
        continue;
      }
      const std::optional<REMOTE_COMMAND> command = ParseRemoteDatagram(datagram);
      if (!command)
        continue;
      int result = -1;
      // Shared with the runner's callback, which may fire after the worker stopped waiting at the
      // deadline.
      auto done = std::make_shared<std::promise<int>>();
      std::future<int> answer = done->get_future();
      // The file the command writes when the device names it otherwise than asked.
      auto written = std::make_shared<std::promise<QString>>();
      std::future<QString> writtenName = written->get_future();
      HandoffRelease(shared.get());
      const bool posted = PostToUiThread([shared, done, written, c = *command] {
        HandoffAcquire(shared.get());
        if (shared->owner && !shared->stop.load()) {
          const QStringList roots = shared->roots ? shared->roots() : QStringList();
          // A stop may come without a path. For the other commands an empty path is refused like
          // one outside the roots.
          const bool mayBeEmpty = c.command == kRemoteStopRecord && c.path.isEmpty();
          const QString file = mayBeEmpty ? QString() : RemotePathBelowRoots(c.path, roots);
          if (mayBeEmpty || !file.isEmpty()) {
            if (!file.isEmpty())
              CreatePathDirectories(file);
            const QString as = shared->runner(c, file, [done](int r) { done->set_value(r); });
            // Just the added tail is passed on: for file "/rec/a" and returned "/rec/a.mp4" it is
            // ".mp4". With no file asked, the whole returned name is the tail.
            written->set_value(as.startsWith(file) ? as.mid(file.size()) : QString());
            return;
          }
          DebugTrace(u"Remote control: refused path %s\n", QString::fromUtf8(c.path));
        }
        // A refusal fulfils both promises, so the worker answers at once instead of waiting out
        // the deadline.
        written->set_value(QString());
        done->set_value(-1);
      });
      if (posted) {
        const std::int64_t until = NowMs() + kCommandDeadlineMs;
        // The body is empty because wait_for does the waiting, in slices of 100 ms, so a stop is
        // noticed within a slice.
        while (!shared->stop.load() && NowMs() < until &&
               answer.wait_for(std::chrono::milliseconds(kPollMs)) != std::future_status::ready) {
        }
        if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
          result = answer.get();
      }
      if (shared->stop.load())
        return;
      // The reply names the file written: a name the device extended is told with its extension.
      REMOTE_COMMAND reply = *command;
      // The name gets one more second (10 times 100 ms); without it the reply carries the path as
      // received.
      if (posted && writtenName.wait_for(std::chrono::milliseconds(kPollMs * 10)) ==
                        std::future_status::ready)
        reply.path += writtenName.get().toUtf8();
      socket.writeDatagram(FormatRemoteReply(reply, result == 1), sender, senderPort);
      ++m_answered;
    }
  });
  // Blocks until the worker has tried to bind. On failure the worker is already returning, and the
  // join leaves IsRunning false.
  const int result = port.get();
  if (result < 0) {
    m_thread.join();
    return -1;
  }
  m_port = result;
  m_shared = shared;
  return 0;
}

// The flag must be set before the join, or the worker would go on polling and the join would not
// return.
void CRemoteControl::Stop() {
  if (m_shared)
    m_shared->stop = true;
  if (m_thread.joinable())
    m_thread.join();
  m_shared.reset();
  m_port = 0;
}

bool SendRemoteControlDatagram(const QHostAddress& address, const QByteArray& data, int port) {
  QUdpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  return socket.writeDatagram(data, address, quint16(port)) == data.size();
}
