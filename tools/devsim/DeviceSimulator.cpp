/*
 * Owns the simulated devices and one hub thread that serves the TCP control connections and the
 * UDP search socket. Start opens the sockets, starts the thread and then adds the devices; Stop
 * joins the thread before it destroys them, because commands and searches work on them. The device
 * list and the injected search records are shared between threads under one mutex, while the list
 * of control connections belongs to the hub thread. A shutdown request merely sets a flag for
 * whoever waits on it.
 */
#include "DeviceSimulator.h"

#include "ControlCommand.h"
#include "adapters/DevsimSocket.h"

#include <QLoggingCategory>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <thread>

using namespace devsim;

namespace {

// The threshold is info, so the debug notes about dropped datagrams stay hidden until the category
// is enabled.
Q_LOGGING_CATEGORY(lcHub, "vz.devsim.hub", QtInfoMsg)

constexpr int kMaxControlConnections = 8;
constexpr int kControlIdleMs = 10 * 60 * 1000;
// Limits the answers waiting for a client that sends commands but does not read; beyond it the
// connection is dropped.
constexpr qsizetype kMaxControlBacklog = 1024 * 1024;

// Keeps the unfinished command line in "in" and the unsent answers in "out". Marking a connection
// dead defers its removal to the end of the round, since the loop in Run finds connections by
// position.
struct ControlConnection {
  Socket socket;
  QByteArray in;
  QByteArray out;
  std::int64_t lastActive = 0;
  bool dead = false;
};

} // namespace

// State of the hub thread. Other threads reach it through the atomic stop flag, the waker that
// interrupts poll, and the shutdown flag with its own mutex.
struct DeviceSimulator::Hub {
  explicit Hub(DeviceSimulator& s) : sim(s) {}
  DeviceSimulator& sim;
  std::thread thread;
  Waker waker;
  std::atomic<bool> stop{false};
  Socket control;
  Socket search;
  std::vector<std::unique_ptr<ControlConnection>> connections;

  std::mutex shutdownMutex;
  std::condition_variable shutdownCv;
  bool shutdown = false;

  // Does one read per round, so a busy client cannot keep the others waiting. A result of -2 means
  // nothing to read for now; 0 or another negative value ends the connection.
  void ServeControl(ControlConnection& c, std::int64_t now) {
    char buffer[4096];
    const qsizetype n = ReadSome(c.socket.fd(), buffer, sizeof buffer);
    if (n == -2)
      return;
    if (n <= 0) {
      c.dead = true;
      return;
    }
    c.lastActive = now;
    c.in.append(buffer, n);
    qsizetype end;
    // One read may bring several commands, which run in order, or part of one, which stays for the
    // next read. Trimming also removes the carriage return of clients that end lines with CR LF,
    // and blank lines get no answer.
    while ((end = c.in.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(c.in.left(end)).trimmed();
      c.in.remove(0, end + 1);
      if (!line.isEmpty())
        c.out.append(RunControlCommand(sim, line).toUtf8() + '\n');
    }
    // What is left at this point has no line end yet, so the limit stops an endless line from
    // filling memory.
    if (c.in.size() > kMaxControlLine) {
      c.out.append("ERR line too long\n");
      c.in.clear();
    }
    if (c.out.size() > kMaxControlBacklog)
      c.dead = true;
  }

  void ServeSearch() {
    // Handles up to 64 datagrams, then gives the control connections their turn; poll reports the
    // rest again in the next round.
    for (int i = 0; i < 64; ++i) {
      char buffer[kMaxDatagram];
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(search.fd(), buffer, sizeof buffer, MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0)
        return;
      // MSG_TRUNC makes recvfrom return the full length of a datagram even when the buffer was too
      // small, which is how a cut one shows up here.
      if (n > qsizetype(sizeof buffer))
        continue; // oversized: not a probe
      Frame frame;
      SearchProbe probe;
      NetChangeRequest change;
      QString error;
      std::vector<QByteArray> answers;
      MsgType answerType = MsgType::SearchAnswer;
      if (!DecodeDatagram(QByteArray(buffer, n), &frame, &error)) {
        qCDebug(lcHub) << "search datagram dropped:" << error;
        continue;
      }
      if (frame.type == MsgType::SearchProbe && Decode(frame.payload, &probe, &error)) {
        answers = sim.SearchAnswers(probe);
      } else if (frame.type == MsgType::NetConfig && Decode(frame.payload, &change, &error)) {
        // A network change has one answer, while a probe may have none or many. Each is sent as
        // its own datagram with the request id of the question.
        answers.push_back(Encode(sim.ChangeNetwork(change)));
        answerType = MsgType::NetConfigReply;
      } else {
        qCDebug(lcHub) << "search datagram dropped:" << MsgTypeName(frame.type) << error;
        continue;
      }
      for (const QByteArray& answer : answers) {
        const QByteArray datagram = EncodeFrame(answerType, frame.requestId, answer);
        ::sendto(search.fd(), datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<sockaddr*>(&from), fromLength);
      }
    }
  }

  // The poll list is rebuilt in each round: the waker first, then the sockets that are open, then
  // the connections from base on. With both sockets open, base is 3 and connection 0 sits at entry
  // 3. The timeout of one second lets idle connections expire without any traffic.
  void Run() {
    while (!stop) {
      std::vector<pollfd> fds{{waker.fd(), POLLIN, 0}};
      const int controlIndex = control.valid() ? int(fds.size()) : -1;
      if (control.valid())
        fds.push_back({control.fd(), POLLIN, 0});
      const int searchIndex = search.valid() ? int(fds.size()) : -1;
      if (search.valid())
        fds.push_back({search.fd(), POLLIN, 0});
      const size_t base = fds.size();
      for (auto& c : connections)
        fds.push_back({c->socket.fd(), short(POLLIN | (c->out.isEmpty() ? 0 : POLLOUT)), 0});
      ::poll(fds.data(), fds.size(), 1000);
      // Without draining, the waker would stay readable and poll would return at once each time.
      if (fds[0].revents)
        waker.Drain();
      const std::int64_t now = NowMs();
      // New connections are accepted after this loop and dead ones erased at the very end, so
      // entry base + i matches connection i throughout.
      const size_t count = connections.size();
      for (size_t i = 0; i < count; ++i) {
        ControlConnection& c = *connections[i];
        if (fds[base + i].revents & (POLLIN | POLLHUP | POLLERR))
          ServeControl(c, now);
        // Tries to write straight away. When the socket is full (-2), the rest stays in out, and
        // the next round then polls for POLLOUT.
        while (!c.dead && !c.out.isEmpty()) {
          const qsizetype n = WriteSome(c.socket.fd(), c.out.constData(), c.out.size());
          if (n == -2)
            break;
          if (n < 0)
            c.dead = true;
          else
            c.out.remove(0, n);
        }
        // Just received bytes count as activity, so a client that sends nothing for ten minutes is
        // dropped.
        if (now - c.lastActive > kControlIdleMs)
          c.dead = true;
      }
      if (controlIndex >= 0 && fds[size_t(controlIndex)].revents) {
        for (Socket s = Accept(control.fd()); s.valid(); s = Accept(control.fd())) {
          // A connection over the limit is still taken from the queue, or the listening socket
          // would keep waking poll.
          if (connections.size() >= kMaxControlConnections)
            continue;
          auto c = std::make_unique<ControlConnection>();
          c->socket = std::move(s);
          c->lastActive = now;
          connections.push_back(std::move(c));
        }
      }
      if (searchIndex >= 0 && fds[size_t(searchIndex)].revents)
        ServeSearch();
      std::erase_if(connections, [](const auto& c) { return c->dead; });
    }
  }
};

DeviceSimulator::DeviceSimulator(const SimulatorConfig& config) : config_(config) {}

DeviceSimulator::~DeviceSimulator() { Stop(); }

// Calling it again while running changes nothing and returns true. A negative port leaves that
// service out. If a socket fails, hub_ is still unset and the local hub goes away with what it had
// opened.
bool DeviceSimulator::Start(QString* error) {
  if (hub_)
    return true;
  auto hub = std::make_unique<Hub>(*this);
  if (config_.controlPort >= 0) {
    hub->control =
        ListenTcp(config_.controlAddress, std::uint16_t(config_.controlPort), &controlPort_, error);
    if (!hub->control.valid())
      return false;
  }
  if (config_.searchPort >= 0) {
    hub->search =
        BindUdp(config_.searchAddress, std::uint16_t(config_.searchPort), &searchPort_, error);
    if (!hub->search.valid())
      return false;
  }
  // hub_ must be set before the thread starts, as the thread reaches Run through it.
  hub_ = std::move(hub);
  hub_->thread = std::thread([this] { hub_->Run(); });
  for (const DeviceConfig& device : config_.devices) {
    if (AddDevice(device, error) < 0) {
      *error = QStringLiteral("%1 (%2:%3): %4")
                   .arg(device.name, device.address)
                   .arg(device.dataPort)
                   .arg(*error);
      // Takes down the hub and the devices added so far, so a failed Start leaves nothing running.
      Stop();
      return false;
    }
  }
  return true;
}

// Sets the flag before waking the thread, so the woken loop sees it. It must not be called on the
// hub thread, which would then join itself. A second call finds nothing left to do.
void DeviceSimulator::Stop() {
  if (hub_) {
    hub_->stop = true;
    hub_->waker.Wake();
    if (hub_->thread.joinable())
      hub_->thread.join();
  }
  // The list is emptied under the mutex but destroyed after its release, so no one waits on the
  // mutex while the device threads end.
  std::vector<std::unique_ptr<SimDevice>> devices;
  {
    std::lock_guard lock(mutex_);
    devices.swap(devices_);
  }
  devices.clear(); // each device stops its thread
  hub_.reset();
}

// Starts the device before taking the mutex, so the others stay reachable meanwhile. The returned
// index is the position in the list, 3 for the fourth device; -1 means it did not start and was
// not added.
int DeviceSimulator::AddDevice(const DeviceConfig& config, QString* error) {
  auto device = std::make_unique<SimDevice>(config);
  if (!device->Start(error))
    return -1;
  // Read back after the start, so the log names the ports in use even where 0 asked for a free
  // one.
  const DeviceConfig bound = device->Config();
  qCInfo(lcHub).noquote() << QStringLiteral("device %1 type %2 on %3:%4 (http %5), %6 channels")
                                 .arg(bound.name)
                                 .arg(bound.type)
                                 .arg(bound.address)
                                 .arg(bound.dataPort)
                                 .arg(bound.httpPort)
                                 .arg(bound.channels);
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
  return int(devices_.size()) - 1;
}

int DeviceSimulator::DeviceCount() const {
  std::lock_guard lock(mutex_);
  return int(devices_.size());
}

// The pointer outlives the lock; it stays good until Stop, since devices are not removed before
// that.
SimDevice* DeviceSimulator::Device(int index) const {
  std::lock_guard lock(mutex_);
  return index >= 0 && index < int(devices_.size()) ? devices_[size_t(index)].get() : nullptr;
}

// Text that reads as a number is taken as an index, so a device named "7" cannot be found by that
// name. Two devices on one address make the bare address ambiguous, which gives -1 just like no
// match; address:port tells them apart.
int DeviceSimulator::FindDevice(const QString& reference) const {
  std::lock_guard lock(mutex_);
  bool isIndex = false;
  const int index = reference.toInt(&isIndex);
  if (isIndex)
    return index >= 0 && index < int(devices_.size()) ? index : -1;
  int found = -1;
  for (size_t i = 0; i < devices_.size(); ++i) {
    const DeviceConfig c = devices_[i]->Config();
    if (c.name == reference || c.address == reference ||
        QStringLiteral("%1:%2").arg(c.address).arg(c.dataPort) == reference) {
      if (found >= 0)
        return -1; // ambiguous
      found = int(i);
    }
  }
  return found;
}

QString DeviceSimulator::Execute(const QString& line) { return RunControlCommand(*this, line); }

// The record is cut to half a datagram, which leaves room for the other fields of the answer. It
// waits for the next probe of the same method.
void DeviceSimulator::InjectSearchAnswer(SearchMethod method, const QByteArray& record) {
  std::lock_guard lock(mutex_);
  injected_.push_back({method, record.left(kMaxDatagram / 2)});
}

// Gives one encoded answer for each device whose family the method serves. An empty P2P id in the
// probe matches all of these; otherwise the id must be equal.
std::vector<QByteArray> DeviceSimulator::SearchAnswers(const SearchProbe& probe) {
  std::vector<QByteArray> answers;
  std::lock_guard lock(mutex_);
  for (const auto& device : devices_) {
    const DeviceInfo info = device->Info();
    const QString address = device->Config().address;
    if (!MethodServesFamily(probe.method, info.typeCode))
      continue;
    if (!probe.p2pId.isEmpty() && probe.p2pId != info.p2pId)
      continue;
    QByteArray record = VendorSearchRecord(probe.method, address, info);
    if (probe.method == SearchMethod::Zelk) {
      const DeviceConfig c = device->Config();
      std::uint32_t ip = 0;
      ParseIPv4(address, &ip);
      PatchZelkNetwork(record, c.dhcp, c.netmask ? c.netmask : 0xFF000000u,
                       c.gateway ? c.gateway : (ip & 0xFF000000u) | 1u, c.dns ? c.dns : ip);
    }
    answers.push_back(Encode(SearchAnswer{probe.method, address, info, record}));
  }
  // A P2P look-up of an id that no device has is answered at once, as a P2P server does.
  if (answers.empty() && !probe.p2pId.isEmpty() && probe.method == SearchMethod::Own)
    answers.push_back(Encode(SearchAnswer{probe.method, QString(), DeviceInfo{}, QByteArray()}));
  // Injected records are used up by the first probe of their method, whatever P2P id it carries.
  // erase returns the next element, so the iterator advances only in the other branch.
  for (auto it = injected_.begin(); it != injected_.end();) {
    if (it->first == probe.method) {
      answers.push_back(Encode(
          SearchAnswer{probe.method, QStringLiteral("127.0.0.1"), DeviceInfo{}, it->second}));
      it = injected_.erase(it);
    } else {
      ++it;
    }
  }
  return answers;
}

// The reply code tells how far the change got: 1 for an unreadable record, 2 for an unknown MAC, 3
// for a refusal by the device and 0 for success.
NetChangeReply DeviceSimulator::ChangeNetwork(const NetChangeRequest& request) {
  NetSettings settings;
  if (!ParseNetRecord(request.record, &settings))
    return NetChangeReply{1, QStringLiteral("malformed network record")};
  SimDevice* target = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The search runs to the end of the list, so with equal MACs the last device is chosen. The
    // mutex is released before the device applies the change.
    for (const auto& device : devices_)
      if (MacBytes(device->Config().mac) == settings.mac)
        target = device.get();
  }
  if (!target)
    return NetChangeReply{2, QStringLiteral("no device with that MAC")};
  QString error;
  if (!target->ChangeNetwork(settings, request.flag == 0, &error))
    return NetChangeReply{3, error};
  return NetChangeReply{0, QStringLiteral("applied")};
}

// Stops nothing by itself, so it can be called from the hub thread, where Stop could not. It has
// no effect while the simulator is not running.
void DeviceSimulator::RequestShutdown() {
  if (!hub_)
    return;
  std::lock_guard lock(hub_->shutdownMutex);
  hub_->shutdown = true;
  hub_->shutdownCv.notify_all();
}

bool DeviceSimulator::ShutdownRequested() const {
  if (!hub_)
    return false;
  std::lock_guard lock(hub_->shutdownMutex);
  return hub_->shutdown;
}

// Returns true as soon as a shutdown is requested, also when that happened before the call, and
// false after ms milliseconds. The condition is tested again at each wake-up, so a spurious one
// does not end the wait. Without a running hub it returns false at once, without waiting.
bool DeviceSimulator::WaitShutdown(int ms) {
  if (!hub_)
    return false;
  std::unique_lock lock(hub_->shutdownMutex);
  return hub_->shutdownCv.wait_for(lock, std::chrono::milliseconds(ms),
                                   [&] { return hub_->shutdown; });
}
