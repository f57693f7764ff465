/*
 * Runs one simulated device. Its thread polls the listening sockets and connections, hands
 * received bytes to each link's protocol object, and sends the answers, media and events queued
 * for it. Settings, channel state and statistics sit behind mutex_, and no method holds it while
 * calling another that takes it. Connections and stream clocks belong to the thread alone; other
 * threads leave requests under controlMutex and wake it. Start binds the ports before it launches
 * the thread, and Stop joins the thread before the loop is destroyed.
 */
#include "SimDevice.h"

#include "CameraHttp.h"
#include "DeviceLink.h"
#include "ServingDevices.h"
#include "TestPattern.h"
#include "adapters/DeviceAudio.h"
#include "adapters/DevsimSocket.h"
#include "adapters/HiVoice.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <thread>
#include <tuple>

using namespace devsim;

namespace {

Q_LOGGING_CATEGORY(lcSim, "vz.devsim", QtInfoMsg)

constexpr int kMaxLinks = 16;
constexpr int kMaxHttpConnections = 8;
// A slow link is handled in two stages: above 4 MiB it loses media frames while answers and events
// still queue, and above 32 MiB Expire gives it up.
constexpr qsizetype kMaxVideoBacklog =
    4 * 1024 * 1024;                                // video is dropped for a link this far behind
constexpr qsizetype kMaxBacklog = 32 * 1024 * 1024; // a link this far behind is closed
constexpr int kReadChunk = 64 * 1024;
constexpr int kHttpTimeoutMs = 5000;
constexpr int kPtzTickMs = 40;
constexpr int kAudioBlockMs = 40;
constexpr int kAudioRate = 8000;
// At speed 10 a pan covers 10 * 8 = 80 units a second and the zoom factor changes by 10 * 0.1 = 1.
constexpr double kPanPerSpeed = 8;    // scene units a second per speed step
constexpr double kZoomPerSpeed = 0.1; // zoom factor a second per speed step
constexpr double kMaxPan = 100000;
constexpr size_t kMaxStoredConfig = 1024;
// Marks an outage or stall without end. As a time it lies after every clock reading, so the expiry
// checks need no special case.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// Indexed by SimOp, so the order must match the enum; the assertion below catches a missing name
// but not two swapped ones.
const char* const kOpNames[] = {"login", "info",   "stream", "audio",  "snapshot", "ptz", "cruise",
                                "color", "config", "talk",   "record", "upgrade",  "http"};
static_assert(std::size(kOpNames) == std::size_t(SimOp::Count));

} // namespace

bool SimOpFromName(const QString& name, SimOp* op) {
  for (int i = 0; i < int(SimOp::Count); ++i) {
    if (name.compare(QLatin1String(kOpNames[i]), Qt::CaseInsensitive) == 0) {
      *op = SimOp(i);
      return true;
    }
  }
  return false;
}

QString SimOpNames() {
  QStringList names;
  for (const char* n : kOpNames)
    names << QLatin1String(n);
  return names.join(QLatin1Char('|'));
}

// State of one channel, at index channel - 1 of channels_ and guarded by the device's mutex_. A
// move is a direction (dx, dy, dz, each -1, 0 or 1) times one shared speed, which TickPtz turns
// into position over time.
struct SimDevice::Channel {
  PtzPosition position;
  int dx = 0, dy = 0, dz = 0;
  double speed = 0;
  std::map<int, PtzPosition> presets;
  std::array<QList<CruisePoint>, kCruisePaths> cruises;
  bool cruising = false;
  int cruisePath = 0;
  int cruiseIndex = 0;
  // When the next point is due; 0 lies in the past, so a cruise just started takes its first point
  // at the next tick.
  std::int64_t cruiseNext = 0;
  bool wiper = false, light = false;
  int focus = 0, iris = 0;
  ColorParams color;
  bool recording = false;
  QList<QByteArray> serial;
  qsizetype serialBytes = 0;
  SimDevice::TalkLog talk;

  // The oldest pieces go first once either limit is passed. A single piece above the byte limit
  // removes itself too, which leaves an empty list and a count of 0, so the loop ends.
  void AddSerial(const QByteArray& piece) {
    serial << piece;
    serialBytes += piece.size();
    while (serial.size() > kMaxSerialPieces || serialBytes > kMaxSerialBytes)
      serialBytes -= serial.takeFirst().size();
  }
  bool Moving() const { return dx || dy || dz || cruising; }
};

// ----- the device thread

namespace {

// opened serves the login timeout and lastReceive the idle timeout. An id is not given out twice,
// so an upgrade can name its link without a pointer that may outlive it.
struct LinkConnection {
  LinkConnection(std::uint64_t i, Socket s, SimDevice& device, std::int64_t now)
      : id(i), socket(std::move(s)), link(device), opened(now), lastReceive(now) {}
  std::uint64_t id;
  Socket socket;
  DeviceLink link;
  QByteArray out;
  qsizetype sent = 0;
  std::int64_t opened;
  std::int64_t lastReceive;
  bool closing = false; // close once out is sent
  // Only marks the link; Reap deletes it at the end of the round, so indexes and pointers taken
  // earlier in the round hold.
  bool dead = false;

  qsizetype Backlog() const { return out.size() - sent; }
};

// Carries one request: the loop reads while out is empty, and once ServeHttp has filled it the
// loop writes it and ends the connection.
struct HttpConnection {
  Socket socket;
  QByteArray in;
  QByteArray out;
  qsizetype sent = 0;
  std::int64_t opened = 0;
  std::int64_t replyAt = 0; // the reply is held back until then
  bool dead = false;
};

// The sequence goes on counting from its last value when a stopped stream starts again.
struct StreamClock {
  std::int64_t next = 0; // 0: not running
  std::uint32_t sequence = 0;
};

// rebootAt outlives active: the upgrade is already over for the client while the reboot is still
// due. 0 means none is due.
struct Upgrade {
  bool active = false;
  std::uint64_t link = 0;
  QString name;
  int step = 0;
  std::int64_t next = 0;
  bool fail = false;
  std::int64_t rebootAt = 0;
};

// Writes what a connection can take now; false when the socket failed.
template <class C> bool Flush(C& c) {
  while (c.sent < c.out.size()) {
    const qsizetype n = WriteSome(c.socket.fd(), c.out.constData() + c.sent, c.out.size() - c.sent);
    if (n == -2)
      break;
    if (n < 0)
      return false;
    c.sent += n;
  }
  // Sent bytes are cut away only when all have left or more than 1 MiB has gathered, so a partial
  // write does not cost a removal each time.
  if (c.sent == c.out.size()) {
    c.out.clear();
    c.sent = 0;
  } else if (c.sent > 1024 * 1024) {
    c.out.remove(0, c.sent);
    c.sent = 0;
  }
  return true;
}

} // namespace

// address, dataPort and httpPort are filled in by Start before the thread exists and change only
// in the thread after that.
struct SimDevice::Loop {
  explicit Loop(SimDevice& d) : device(d) {}

  SimDevice& device;
  std::thread thread;
  Waker waker;
  std::atomic<bool> stop{false};
  QString address;
  std::uint16_t dataPort = 0;
  int httpPort = -1;
  Socket dataListener;
  Socket httpListener;

  // Control requests from other threads.
  std::mutex controlMutex;
  std::vector<QByteArray> events;
  // For dropMs and stallMs, -1 means nothing asked, 0 no end, and more a length in milliseconds. A
  // newer request replaces one not yet taken up.
  int dropMs = -1;
  int stallMs = -1;
  bool restore = false;
  bool rebind = false; // the network settings changed
  bool pause = false;

  // Owned by the device thread.
  std::vector<std::unique_ptr<LinkConnection>> links;
  std::vector<std::unique_ptr<HttpConnection>> https;
  std::uint64_t nextId = 1;
  bool offline = false;
  std::int64_t offlineUntil = 0;
  bool stalled = false;
  std::int64_t stallUntil = 0;
  bool paused = false; // no media
  std::map<std::pair<int, int>, StreamClock> video;
  std::map<std::pair<int, int>, std::vector<QByteArray>> pictures; // a stream's cycle, encoded
  std::map<int, StreamClock> audio;
  Upgrade upgrade;

  // Writes the real ports back, so a 0 becomes the port the system chose and a later GoOnline
  // returns to it. An httpPort below 0 means no HTTP. Either both listeners open or none: a
  // failure on the HTTP port closes the data port again.
  bool Bind(QString* error) {
    std::uint16_t bound = 0;
    dataListener = ListenTcp(address, dataPort, &bound, error);
    if (!dataListener.valid())
      return false;
    dataPort = bound;
    if (httpPort >= 0) {
      httpListener = ListenTcp(address, std::uint16_t(httpPort), &bound, error);
      if (!httpListener.valid()) {
        dataListener.Close();
        return false;
      }
      httpPort = bound;
    }
    return true;
  }

  // change runs at once in the calling thread, so callers may capture their arguments by
  // reference. The wake follows the unlock, so the device thread does not wake just to wait for
  // the mutex.
  void Post(std::function<void()> change) {
    {
      std::lock_guard lock(controlMutex);
      change();
    }
    waker.Wake();
  }

  void SetStatus() {
    std::lock_guard lock(device.mutex_);
    device.stats_.offline = offline;
    device.stats_.stalled = stalled;
    device.stats_.links = int(links.size());
  }

  // Closes the listeners too, so new connections are refused instead of waiting in the system's
  // queue. Connections are only marked here and leave in Reap. An ms of 0 has no end of its own;
  // Restore is one way back.
  void GoOffline(std::int64_t now, int ms) {
    for (auto& c : links)
      c->dead = true;
    for (auto& h : https)
      h->dead = true;
    dataListener.Close();
    httpListener.Close();
    offline = true;
    offlineUntil = ms > 0 ? now + ms : kForever;
    upgrade.active = false;
    {
      std::lock_guard lock(device.mutex_);
      ++device.stats_.outages;
    }
    qCInfo(lcSim) << address << dataPort << "offline" << (ms > 0 ? ms : -1) << "ms";
  }

  void GoOnline(std::int64_t now) {
    QString error;
    // Another socket may hold the port by now, so on failure the device stays offline and Expire
    // calls this again.
    if (!Bind(&error)) {
      qCWarning(lcSim) << "cannot listen again:" << error;
      offlineUntil = now + 200; // try again
      return;
    }
    offline = false;
    qCInfo(lcSim) << address << dataPort << "online";
  }

  // Takes the requests in one step under controlMutex and acts on them after releasing it. Restore
  // comes before drop and stall because SimDevice::Restore wipes those still waiting, so any found
  // here beside it were asked for later.
  void ApplyControl(std::int64_t now) {
    std::vector<QByteArray> pushed;
    int drop, stall;
    bool restoreNow, rebindNow, pauseNow;
    {
      std::lock_guard lock(controlMutex);
      pushed.swap(events);
      drop = std::exchange(dropMs, -1);
      stall = std::exchange(stallMs, -1);
      restoreNow = std::exchange(restore, false);
      rebindNow = std::exchange(rebind, false);
      pauseNow = std::exchange(pause, false);
    }
    if (pauseNow)
      paused = true;
    if (rebindNow) {
      const DeviceConfig config = device.Config();
      // At least 1 ms, as 0 would mean offline without end. The address changes after the call, so
      // the log line still names the old one; GoOnline then binds the new one.
      GoOffline(now, std::max(1, config.rebootMs));
      address = config.address;
      dataPort = std::uint16_t(config.dataPort);
      httpPort = config.httpPort;
    }
    if (restoreNow) {
      stalled = false;
      paused = false;
      if (offline)
        GoOnline(now);
      // Without this the silence of a stall would count as idle time and Expire could close the
      // links in this same round.
      for (auto& c : links)
        c->lastReceive = now;
    }
    if (drop >= 0)
      GoOffline(now, drop);
    if (stall >= 0) {
      stalled = true;
      stallUntil = stall > 0 ? now + stall : kForever;
    }
    // Events are not kept: a link that logs in after this round does not get them.
    for (const QByteArray& e : pushed)
      for (auto& c : links)
        if (c->link.LoggedIn() && !c->dead)
          c->out.append(e);
  }

  void Accept(std::int64_t now) {
    while (dataListener.valid()) {
      Socket s = devsim::Accept(dataListener.fd());
      if (!s.valid())
        break;
      if (links.size() >= kMaxLinks)
        continue; // closed at once: the device is full
      links.push_back(std::make_unique<LinkConnection>(nextId++, std::move(s), device, now));
    }
    while (httpListener.valid()) {
      Socket s = devsim::Accept(httpListener.fd());
      if (!s.valid())
        break;
      if (https.size() >= kMaxHttpConnections)
        continue;
      auto h = std::make_unique<HttpConnection>();
      h->socket = std::move(s);
      h->opened = now;
      https.push_back(std::move(h));
    }
  }

  // At most 4 reads of 64 KiB a round, 256 KiB in all, so one busy link does not hold up the
  // others.
  void Read(LinkConnection& c, std::int64_t now) {
    char buffer[kReadChunk];
    for (int reads = 0; reads < 4 && !c.closing && !c.dead; ++reads) {
      const qsizetype n = ReadSome(c.socket.fd(), buffer, sizeof buffer);
      if (n == -2)
        return;
      if (n <= 0) {
        c.dead = true;
        return;
      }
      c.lastReceive = now;
      // OnBytes puts its answers into out. closing stops further reading but lets those answers
      // leave first; with nothing to send, Reap removes the link in this round.
      if (!c.link.OnBytes(buffer, n, &c.out)) {
        c.closing = true;
        qCDebug(lcSim) << "closing link:" << c.link.CloseReason();
      }
      QString name;
      if (c.link.TakeUpgrade(&name))
        StartUpgrade(c.id, name, now);
    }
  }

  // Gathers a request over several rounds; one above kMaxHttpRequest is answered as it stands, so
  // the buffer cannot grow without limit. The reply is made at once and replyAt holds it back, so
  // httpDelayMs does not block the thread.
  void ServeHttp(HttpConnection& h, std::int64_t now) {
    char buffer[4096];
    const qsizetype n = ReadSome(h.socket.fd(), buffer, sizeof buffer);
    if (n == -2)
      return;
    if (n <= 0) {
      h.dead = true;
      return;
    }
    h.in.append(buffer, n);
    if (HttpRequestComplete(h.in) || h.in.size() > kMaxHttpRequest) {
      h.out = CameraHttpRespond(h.in, device);
      h.replyAt = now + device.Config().httpDelayMs;
      std::lock_guard lock(device.mutex_);
      ++device.stats_.httpRequests;
    }
  }

  // Replaces a running upgrade. An injected failure is used up here, although it shows only at
  // step 5.
  void StartUpgrade(std::uint64_t link, const QString& name, std::int64_t now) {
    const DeviceConfig config = device.Config();
    upgrade = Upgrade{
        true, link, name, 0, now + config.upgradeMs / 10, device.TakeFailure(SimOp::Upgrade), 0};
  }

  void SendTo(std::uint64_t id, const Event& e) {
    for (auto& c : links)
      if (c->id == id && !c->dead)
        c->out.append(EncodeMessage(MsgType::Event, 0, e));
  }

  // Ten steps make an upgrade: with upgradeMs 2000 one comes every 200 ms and reports 10, 20 and
  // so on to 100. An injected failure reports 10 to 40 and then ends at step 5. After step 10 the
  // firmware takes the upgrade's name, and 50 ms later the device goes offline for rebootMs.
  void TickUpgrade(std::int64_t now) {
    if (upgrade.rebootAt && now >= upgrade.rebootAt) {
      upgrade.rebootAt = 0;
      GoOffline(now, std::max(1, device.Config().rebootMs));
      return;
    }
    if (!upgrade.active || now < upgrade.next)
      return;
    const int stepMs = std::max(1, device.Config().upgradeMs / 10);
    // Counted from now and not from the planned time, so a late round causes no burst of steps.
    upgrade.next = now + stepMs;
    ++upgrade.step;
    if (upgrade.fail && upgrade.step == 5) {
      SendTo(upgrade.link, Event{event::kUpgradeClosed, 0, 1, 1, QStringLiteral("upgrade failed")});
      upgrade.active = false;
      return;
    }
    SendTo(upgrade.link, Event{event::kUpgradeProgress, 0, 1, upgrade.step * 10, upgrade.name});
    if (upgrade.step == 10) {
      SendTo(upgrade.link, Event{event::kUpgradeClosed, 0, 1, 0, QStringLiteral("rebooting")});
      {
        std::lock_guard lock(device.mutex_);
        device.config_.firmware = upgrade.name;
      }
      upgrade.active = false;
      upgrade.rebootAt = now + 50; // lets the last events leave first
    }
  }

  // The end of a stall is handled first and restarts lastReceive, so silence caused by the stall
  // closes no link. HTTP connections get 5 seconds from opening, stalled or not, and that includes
  // a delay from httpDelayMs.
  void Expire(std::int64_t now) {
    if (stalled && now >= stallUntil) {
      stalled = false;
      for (auto& c : links)
        c->lastReceive = now;
    }
    if (offline && now >= offlineUntil)
      GoOnline(now);
    const DeviceConfig config = device.Config();
    for (auto& c : links) {
      if (stalled)
        break;
      if (!c->link.LoggedIn() && now - c->opened > config.loginTimeoutMs)
        c->dead = true;
      if (now - c->lastReceive > config.idleTimeoutMs)
        c->dead = true;
      if (c->Backlog() > kMaxBacklog)
        c->dead = true;
    }
    for (auto& h : https)
      if (now - h->opened > kHttpTimeoutMs)
        h->dead = true;
  }

  // The logged-in links that want a stream.
  template <class Wants> std::vector<LinkConnection*> Subscribers(Wants wants) {
    std::vector<LinkConnection*> out;
    for (auto& c : links)
      if (!c->dead && c->link.LoggedIn() && wants(c->link))
        out.push_back(c.get());
    return out;
  }

  // Whether a stream's next frame is due now; a stream nobody wants stops its clock.
  static bool Due(StreamClock& clock, bool wanted, int intervalMs, std::int64_t now) {
    if (!wanted) {
      clock.next = 0;
      return false;
    }
    if (clock.next == 0)
      clock.next = now;
    if (now < clock.next)
      return false;
    // With a 40 ms interval and next at 1000, a call at 1007 sets 1040, so small delays do not add
    // up; a call at 1100 sets 1101 and skips the missed frames.
    clock.next = std::max(clock.next + intervalMs, now + 1); // no bursts to catch up
    return true;
  }

  // Each due picture is encoded once and its bytes go to every link that wants it and keeps up.
  void ProduceVideo(std::int64_t now) {
    const DeviceConfig config = device.Config();
    for (int channel = 1; channel <= config.channels; ++channel) {
      for (StreamKind kind : {StreamKind::Main, StreamKind::Sub}) {
        StreamClock& clock = video[{channel, int(kind)}];
        const auto wanting =
            Subscribers([&](const DeviceLink& l) { return l.WantsVideo(channel, kind); });
        const StreamConfig& stream = kind == StreamKind::Main ? config.main : config.sub;
        if (!Due(clock, !wanting.empty(), 1000 / std::max(1, stream.fps), now))
          continue;
        const std::uint32_t sequence = clock.sequence++;
        std::vector<QByteArray>& cycle = pictures[{channel, int(kind)}];
        // With a pictureCycle of 3, sequences 0 to 2 render and store a picture each, and sequence
        // 3 reuses the first (3 % 3 = 0), so PTZ moves after that do not show. With 0 each frame
        // is rendered anew and the list holds just the newest.
        if (config.pictureCycle <= 0 || int(cycle.size()) < config.pictureCycle) {
          cycle.push_back(EncodeJpeg(device.Render(channel, kind, sequence)));
          if (config.pictureCycle <= 0)
            cycle.erase(cycle.begin(), cycle.end() - 1);
        }
        const QByteArray& jpeg =
            config.pictureCycle > 0 ? cycle[sequence % cycle.size()] : cycle.back();
        // The mark is set for each frame, so a picture reused from the cycle still carries its own
        // sequence.
        VideoFrame frame{std::uint8_t(channel),
                         kind,
                         1,
                         sequence,
                         std::uint64_t(QDateTime::currentMSecsSinceEpoch()),
                         std::uint16_t(stream.width),
                         std::uint16_t(stream.height),
                         WithFrameMark(jpeg, channel, sequence)};
        const QByteArray bytes = EncodeMessage(MsgType::VideoFrame, 0, frame);
        std::uint64_t sentCount = 0, droppedCount = 0;
        for (LinkConnection* c : wanting) {
          if (c->Backlog() > kMaxVideoBacklog) {
            ++droppedCount;
          } else {
            c->out.append(bytes);
            ++sentCount;
          }
        }
        std::lock_guard lock(device.mutex_);
        device.stats_.videoFrames += sentCount;
        device.stats_.videoSequences[{channel, int(kind)}] = clock.sequence;
        device.stats_.droppedFrames += droppedCount;
      }
    }
  }

  // One mu-law code a sample, as the codec's frame carries them after its header.
  static QByteArray MuLaw(const QByteArray& pcm) {
    static_assert(kAudioRate * kAudioBlockMs / 1000 <= 510, "one codec frame a block");
    const int samples = int(pcm.size() / 2);
    HI_VOICE_STATE state;
    HI_VOICE_EncReset(&state, HI_VOICE_G711);
    QByteArray frame(HI_VOICE_HEADER_SIZE + samples, '\0');
    HI_VOICE_EncodeFrame(&state, reinterpret_cast<const short*>(pcm.constData()),
                         reinterpret_cast<unsigned char*>(frame.data()), samples);
    return frame.mid(HI_VOICE_HEADER_SIZE);
  }

  void ProduceAudio(std::int64_t now) {
    const DeviceConfig config = device.Config();
    constexpr int samples = kAudioRate * kAudioBlockMs / 1000;
    for (int channel = 1; channel <= config.channels; ++channel) {
      StreamClock& clock = audio[channel];
      const auto wanting = Subscribers([&](const DeviceLink& l) { return l.WantsAudio(channel); });
      if (!Due(clock, !wanting.empty(), kAudioBlockMs, now))
        continue;
      // A tone of its own for each channel.
      QByteArray pcm(samples * 2, '\0');
      const double frequency = 300.0 + 100.0 * channel;
      for (int i = 0; i < samples; ++i) {
        // Time runs on from block to block, so the tone does not jump: block 1 starts at sample
        // 320, or 0.04 s. The product needs 64 bits, as 320 times the sequence passes 32 bits
        // after about 13.4 million blocks.
        const double t = double(std::uint64_t(clock.sequence) * samples + i) / kAudioRate;
        const auto v = std::int16_t(8000 * std::sin(2 * std::numbers::pi * frequency * t));
        pcm[2 * i] = char(v & 0xFF);
        pcm[2 * i + 1] = char((v >> 8) & 0xFF);
      }
      const bool g711 = config.audioCodec == AudioCodec::G711u;
      const QByteArray bytes =
          EncodeMessage(MsgType::AudioFrame, 0,
                        AudioFrame{std::uint8_t(channel), clock.sequence++,
                                   std::uint64_t(QDateTime::currentMSecsSinceEpoch()),
                                   config.audioCodec, kAudioRate, g711 ? MuLaw(pcm) : pcm});
      for (LinkConnection* c : wanting)
        if (c->Backlog() <= kMaxVideoBacklog)
          c->out.append(bytes);
      std::lock_guard lock(device.mutex_);
      device.stats_.audioFrames += wanting.size();
    }
  }

  // How long poll may sleep: until the nearest deadline, from 0 for one already past up to 1000
  // ms. Timed work added to the loop needs its deadline here, or it may come up to a second late.
  int NextWake(std::int64_t now) {
    std::int64_t next = now + 1000;
    for (const auto& [key, clock] : video)
      if (clock.next)
        next = std::min(next, clock.next);
    for (const auto& [key, clock] : audio)
      if (clock.next)
        next = std::min(next, clock.next);
    if (device.PtzActive())
      next = std::min(next, now + kPtzTickMs);
    if (upgrade.active)
      next = std::min(next, upgrade.next);
    if (upgrade.rebootAt)
      next = std::min(next, upgrade.rebootAt);
    if (stalled)
      next = std::min(next, stallUntil);
    if (offline)
      next = std::min(next, offlineUntil);
    for (const auto& h : https)
      if (!h->out.isEmpty() && h->replyAt > now)
        next = std::min(next, h->replyAt);
    return int(std::clamp<std::int64_t>(next - now, 0, 1000));
  }

  void Reap() {
    auto deadLink = [](const std::unique_ptr<LinkConnection>& c) {
      return c->dead || (c->closing && c->Backlog() == 0);
    };
    links.erase(std::remove_if(links.begin(), links.end(), deadLink), links.end());
    auto deadHttp = [](const std::unique_ptr<HttpConnection>& h) { return h->dead; };
    https.erase(std::remove_if(https.begin(), https.end(), deadHttp), https.end());
  }

  // Order matters in a round. Timeouts and outages come before the media, so a link just given up
  // gets no new frames; writing comes after it, so what the round queued can leave in the same
  // round.
  void Run() {
    while (!stop) {
      const std::int64_t before = NowMs();
      std::vector<pollfd> fds;
      fds.push_back({waker.fd(), POLLIN, 0});
      if (dataListener.valid())
        fds.push_back({dataListener.fd(), POLLIN, 0});
      if (httpListener.valid())
        fds.push_back({httpListener.fd(), POLLIN, 0});
      // links[i] belongs to fds[linkBase + i]. This holds because reading comes before Accept,
      // which adds connections, and Reap, which removes them.
      const size_t linkBase = fds.size();
      const size_t linkCount = links.size();
      for (auto& c : links) {
        short events = 0;
        // POLLOUT is asked for only with bytes waiting; a socket with room would otherwise end
        // each poll at once.
        if (!stalled)
          events = short((c->closing ? 0 : POLLIN) | (c->Backlog() ? POLLOUT : 0));
        fds.push_back({c->socket.fd(), events, 0});
      }
      const size_t httpBase = fds.size();
      const size_t httpCount = https.size();
      for (auto& h : https)
        fds.push_back({h->socket.fd(),
                       short(h->out.isEmpty()      ? POLLIN
                             : h->replyAt > before ? 0
                                                   : POLLOUT),
                       0});

      ::poll(fds.data(), fds.size(), NextWake(before));
      // Drained before ApplyControl takes the requests, so one posted in between still wakes the
      // next poll.
      if (fds[0].revents)
        waker.Drain();
      if (stop)
        break;
      const std::int64_t now = NowMs();

      for (size_t i = 0; i < linkCount; ++i)
        if (fds[linkBase + i].revents & (POLLIN | POLLHUP | POLLERR))
          Read(*links[i], now);
      for (size_t i = 0; i < httpCount; ++i) {
        HttpConnection& h = *https[i];
        if (h.out.isEmpty() && (fds[httpBase + i].revents & (POLLIN | POLLHUP | POLLERR)))
          ServeHttp(h, now);
      }
      Accept(now);
      ApplyControl(now);
      device.TickPtz(now);
      TickUpgrade(now);
      Expire(now);
      if (!stalled && !offline && !paused) {
        ProduceVideo(now);
        ProduceAudio(now);
      }
      for (auto& c : links)
        if (!stalled && !c->dead && c->Backlog() && !Flush(*c))
          c->dead = true;
      for (auto& h : https) {
        if (h->dead || h->out.isEmpty() || h->replyAt > now)
          continue;
        // Flush clears out once all of it is sent, so empty here means the whole reply has left.
        if (!Flush(*h) || h->out.isEmpty())
          h->dead = true; // answered: one request a connection
      }
      Reap();
      SetStatus();
    }
    links.clear();
    https.clear();
    dataListener.Close();
    httpListener.Close();
  }
};

// ----- the device

SimDevice::SimDevice(const DeviceConfig& config)
    : config_(config), channels_(size_t(std::clamp(config.channels, 1, kMaxChannels))) {
  // The list and the setting must agree: a configured 0 gives one channel in both.
  config_.channels = int(channels_.size());
  if (config_.configKind) {
    // The device block: its size first, the kind word at byte 148.
    QByteArray block(168, '\0');
    ByteWriter size, kind;
    size.u32(168);
    kind.u32(config_.configKind);
    block.replace(0, 4, size.bytes());
    block.replace(148, 4, kind.bytes());
    configStore_[{0, QStringLiteral("0x20000")}] = block;
  }
  // The settings that every family's own configuration window shows and changes.
  configStore_[{0, kSetupNameKey}] = config_.name.toUtf8();
  configStore_[{0, kSetupVideoStandardKey}] = QByteArrayLiteral("PAL");
}

SimDevice::~SimDevice() { Stop(); }

// Binds in the calling thread, so a port that cannot be opened is reported here and the device
// stays stopped. A call while running does nothing.
bool SimDevice::Start(QString* error) {
  if (loop_)
    return true;
  auto loop = std::make_unique<Loop>(*this);
  {
    std::lock_guard lock(mutex_);
    loop->address = config_.address;
    loop->dataPort = std::uint16_t(config_.dataPort);
    loop->httpPort = config_.httpPort;
  }
  if (!loop->Bind(error))
    return false;
  {
    std::lock_guard lock(mutex_);
    config_.dataPort = loop->dataPort;
    config_.httpPort = loop->httpPort;
    lastPtzTick_ = NowMs();
  }
  {
    std::lock_guard lock(mutex_);
    // Taken once the real ports are known, so a factory reset goes back to them and not to port 0.
    factory_ = config_;
  }
  // Must be set before the thread starts, as the thread reaches the loop through loop_.
  loop_ = std::move(loop);
  loop_->thread = std::thread([this] { loop_->Run(); });
  NoteDeviceServing(true);
  return true;
}

// stop is set before the wake, so the loop sees it when poll returns and does not sleep for up to
// another second.
void SimDevice::Stop() {
  if (!loop_)
    return;
  loop_->stop = true;
  loop_->waker.Wake();
  if (loop_->thread.joinable())
    loop_->thread.join();
  loop_.reset();
  NoteDeviceServing(false);
}

DeviceConfig SimDevice::Config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

DeviceInfo SimDevice::Info() const {
  std::lock_guard lock(mutex_);
  DeviceInfo info;
  info.typeCode = config_.type;
  info.channels = std::uint8_t(config_.channels);
  info.name = config_.name;
  info.model = config_.model;
  info.mac = config_.mac;
  info.p2pId = config_.p2pId;
  info.domain = config_.domain;
  info.firmware = config_.firmware;
  info.dataPort = std::uint16_t(config_.dataPort);
  // Without HTTP the port is below 0; -1 would become 65535 in 16 bits, so 0 is reported.
  info.httpPort = std::uint16_t(std::max(0, config_.httpPort));
  info.configKind = config_.configKind;
  info.mainWidth = std::uint16_t(config_.main.width);
  info.mainHeight = std::uint16_t(config_.main.height);
  info.subWidth = std::uint16_t(config_.sub.width);
  info.subHeight = std::uint16_t(config_.sub.height);
  return info;
}

// Channel 0 is accepted besides the real ones. A stopped device counts the event but sends
// nothing.
bool SimDevice::RaiseAlarm(int channel, std::uint32_t code, bool active, QString* error) {
  if (!event::IsAlarm(code)) {
    *error = QStringLiteral("%1 is not an alarm code (512-515, 600-605)").arg(code);
    return false;
  }
  if (channel != 0 && !ValidChannel(channel)) {
    *error = QStringLiteral("no channel %1").arg(channel);
    return false;
  }
  QByteArray frame = EncodeMessage(MsgType::Event, 0,
                                   Event{code, std::uint8_t(channel), std::uint8_t(active), 0,
                                         QStringLiteral("alarm %1").arg(code)});
  {
    std::lock_guard lock(mutex_);
    ++stats_.events;
  }
  if (loop_)
    loop_->Post(
        [&] { loop_->events.push_back(std::move(frame)); }); // only the device thread holds it
  return true;
}

// 0 or less means no end; a negative value is raised to 0 because the loop reads -1 as no request.
void SimDevice::DropLinks(int ms) {
  if (loop_)
    loop_->Post([&] { loop_->dropMs = std::max(0, ms); });
}

void SimDevice::Stall(int ms) {
  if (loop_)
    loop_->Post([&] { loop_->stallMs = std::max(0, ms); });
}

void SimDevice::Pause() {
  if (loop_)
    loop_->Post([&] { loop_->pause = true; });
}

// Held replies are released here, but injected failures and refused logins stay.
void SimDevice::Restore() {
  {
    std::lock_guard lock(mutex_);
    held_.fill(false);
  }
  if (loop_)
    loop_->Post([&] { // also ends a drop, stall or pause the loop has not taken up yet
      loop_->restore = true;
      loop_->dropMs = loop_->stallMs = -1;
      loop_->pause = false;
    });
}

// With factory set, settings is ignored and the network values from Start return. config_ changes
// at once; the sockets follow when the device thread takes up rebind, goes offline for rebootMs
// and listens again. A refused change alters nothing.
bool SimDevice::ChangeNetwork(const NetSettings& settings, bool factory, QString* error) {
  {
    std::lock_guard lock(mutex_);
    DeviceConfig wanted = factory_;
    if (!factory) {
      const bool httpOk =
          config_.httpPort < 0 || (settings.httpPort >= 1 && settings.httpPort <= 65535);
      if (!IsLoopback(settings.address) || settings.dataPort < 1 || settings.dataPort > 65535 ||
          !httpOk) {
        *error = QStringLiteral("refused: a loopback address and ports 1-65535 only");
        return false;
      }
      wanted.address = IPv4Text(settings.address);
      wanted.dataPort = int(settings.dataPort);
      wanted.httpPort = config_.httpPort < 0 ? -1 : int(settings.httpPort);
      wanted.dhcp = settings.dhcp;
      wanted.netmask = settings.mask;
      wanted.gateway = settings.gateway;
      wanted.dns = settings.dns;
    }
    // Only the network settings change; the rest of the device stays as it is now.
    DeviceConfig next = config_;
    std::tie(next.address, next.dataPort, next.httpPort, next.dhcp, next.netmask, next.gateway,
             next.dns) = std::tie(wanted.address, wanted.dataPort, wanted.httpPort, wanted.dhcp,
                                  wanted.netmask, wanted.gateway, wanted.dns);
    config_ = next;
  }
  qCInfo(lcSim) << "network changed to" << Config().address << Config().dataPort;
  if (loop_)
    loop_->Post([&] { loop_->rebind = true; });
  return true;
}

bool SimDevice::BackConnect(const QString& host, std::uint16_t port, QString* error) {
  const DeviceConfig config = Config();
  ConnectResult result;
  Socket s = ConnectTcp(host, port, 2000, true, &result, error);
  if (result != ConnectResult::Ok)
    return false;
  ByteWriter w;
  w.blob(BackConnectRecord(config.address, Info()));
  const QByteArray frame = EncodeFrame(MsgType::BackConnect, 0, w.bytes());
  if (!SendAll(s.fd(), frame.constData(), frame.size(), NowMs() + 2000)) {
    *error = QStringLiteral("cannot send the back-connect record");
    return false;
  }
  return true;
}

void SimDevice::SetLoginRefused(bool refused) {
  std::lock_guard lock(mutex_);
  loginRefused_ = refused;
}

void SimDevice::FailNext(SimOp op, int count) {
  std::lock_guard lock(mutex_);
  failures_[size_t(op)] = std::max(0, count);
}

void SimDevice::HoldReplies(SimOp op) {
  std::lock_guard lock(mutex_);
  held_[size_t(op)] = true;
}

bool SimDevice::HoldsReplies(SimOp op) const {
  std::lock_guard lock(mutex_);
  return held_[size_t(op)];
}

void SimDevice::SetPassword(const QString& password) {
  std::lock_guard lock(mutex_);
  config_.password = password;
}

void SimDevice::SetIrCutMode(int mode) {
  std::lock_guard lock(mutex_);
  stats_.irCutMode = mode;
}

DeviceStats SimDevice::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

std::vector<PtzLogEntry> SimDevice::PtzLog(int channel) const {
  std::lock_guard lock(mutex_);
  std::vector<PtzLogEntry> entries;
  for (const PtzLogEntry& e : ptzLog_)
    if (channel == 0 || e.channel == channel)
      entries.push_back(e);
  return entries;
}

void SimDevice::ClearPtzLog() {
  std::lock_guard lock(mutex_);
  ptzLog_.clear();
}

std::map<int, PtzPosition> SimDevice::Presets(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 1 && channel <= int(channels_.size()) ? channels_[size_t(channel - 1)].presets
                                                          : std::map<int, PtzPosition>{};
}

void SimDevice::LogPtz(const PtzLogEntry& entry) {
  if (ptzLog_.size() >= kPtzLogSize)
    ptzLog_.pop_front();
  ptzLog_.push_back(entry);
}

PtzPosition SimDevice::Ptz(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 1 && channel <= int(channels_.size()) ? channels_[size_t(channel - 1)].position
                                                          : PtzPosition{};
}

QList<QByteArray> SimDevice::SerialPieces(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 1 && channel <= int(channels_.size()) ? channels_[size_t(channel - 1)].serial
                                                          : QList<QByteArray>{};
}

// An injected failure is used up even if the login would have been refused anyway. A family of 0
// matches any device type.
ErrorCode SimDevice::CheckLogin(const Login& login, const QByteArray& nonce) {
  std::lock_guard lock(mutex_);
  const QByteArray expected = LoginProof(config_.password, nonce, config_.user);
  // Compared in full, so the time taken tells nothing about the proof.
  unsigned char diff = login.proof.size() == expected.size() ? 0 : 1;
  // A different length has already set diff, so comparing just the common part lets no shortened
  // proof pass.
  for (qsizetype i = 0; i < std::min(login.proof.size(), expected.size()); ++i)
    diff |= std::uint8_t(login.proof[i] ^ expected[i]);
  const bool injected = failures_[size_t(SimOp::Login)] > 0;
  if (injected)
    --failures_[size_t(SimOp::Login)];
  if (loginRefused_ || injected || diff || login.user != config_.user ||
      (login.family != 0 && login.family != config_.type)) {
    ++stats_.refusedLogins;
    return ErrorCode::LoginRefused;
  }
  ++stats_.logins;
  return ErrorCode::Ok;
}

std::uint32_t SimDevice::NewSessionId() {
  std::lock_guard lock(mutex_);
  return nextSession_++;
}

bool SimDevice::TakeFailure(SimOp op) {
  std::lock_guard lock(mutex_);
  int& left = failures_[size_t(op)];
  if (left <= 0)
    return false;
  --left;
  return true;
}

bool SimDevice::ValidChannel(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 1 && channel <= int(channels_.size());
}

StreamReply SimDevice::StreamParams(StreamKind kind) const {
  std::lock_guard lock(mutex_);
  const StreamConfig& s = kind == StreamKind::Main ? config_.main : config_.sub;
  return {std::uint16_t(s.width), std::uint16_t(s.height), std::uint8_t(s.fps)};
}

// State is copied under the lock and drawn after it, so a slow picture does not hold up other
// threads.
QImage SimDevice::Render(int channel, StreamKind kind, std::uint32_t frame) const {
  PatternParams p;
  {
    std::lock_guard lock(mutex_);
    const StreamConfig& s = kind == StreamKind::Main ? config_.main : config_.sub;
    const Channel& c = channels_[size_t(std::clamp(channel, 1, int(channels_.size())) - 1)];
    p.width = s.width;
    p.height = s.height;
    p.device = config_.name;
    p.channel = channel;
    p.subStream = kind == StreamKind::Sub;
    p.pan = c.position.pan;
    p.tilt = c.position.tilt;
    p.zoom = c.position.zoom;
    p.brightness = c.color.brightness;
    QStringList status;
    if (c.Moving())
      status << (c.cruising ? QStringLiteral("CRUISE %1").arg(c.cruisePath)
                            : QStringLiteral("PTZ"));
    if (c.wiper)
      status << QStringLiteral("WIPER");
    if (c.light)
      status << QStringLiteral("LIGHT");
    if (c.recording)
      status << QStringLiteral("REC");
    p.status = status.join(QLatin1Char(' '));
  }
  p.frame = frame;
  p.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
  return RenderPattern(p);
}

QByteArray SimDevice::Snapshot(int channel, SnapshotReply* reply) {
  const QImage image = Render(channel, StreamKind::Main, 0);
  reply->width = std::uint16_t(image.width());
  reply->height = std::uint16_t(image.height());
  reply->jpeg = EncodeJpeg(image, 90);
  return reply->jpeg;
}

// The channel must be 1 to the channel count, as it serves as an index without a check. Commands
// are logged before they are judged, so refused ones appear in the log too. A move only sets
// direction and speed; TickPtz changes the position.
ErrorCode SimDevice::PtzCommand(const PtzRequest& r) {
  std::lock_guard lock(mutex_);
  Channel& c = channels_[size_t(r.channel - 1)];
  ++stats_.ptzCommands;
  LogPtz({r.channel, false, r.command, r.param1, r.param2});
  // Direction of each moving command: pan, tilt (down positive).
  static constexpr int kMoves[9][2] = {{0, 0},   {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                       {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  const int preset = r.param2;
  switch (r.command) {
  case 0: c.dx = c.dy = c.dz = 0; return ErrorCode::Ok;
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
    // Command 7 gives pan 1 and tilt -1, which is up. A param1 of 0 still moves, at speed 1. A
    // running zoom goes on at the new speed, as dz is left alone and speed is shared.
    c.dx = kMoves[r.command][0];
    c.dy = kMoves[r.command][1];
    c.speed = std::clamp(r.param1, 1, 255);
    c.cruising = false;
    return ErrorCode::Ok;
  case 9:
  case 10:
    c.dz = r.command == 9 ? 1 : -1;
    c.speed = std::clamp(r.param1, 1, 255);
    return ErrorCode::Ok;
  case 11:
  case 12: c.focus += r.command == 12 ? 1 : -1; return ErrorCode::Ok;
  case 13:
  case 14: c.iris += r.command == 13 ? 1 : -1; return ErrorCode::Ok;
  case 15: {
    auto it = c.presets.find(preset);
    if (it == c.presets.end())
      return ErrorCode::Failed;
    // Jumps to the stored position at once; the move and the cruise end so that the next tick does
    // not leave it again.
    c.position = it->second;
    c.dx = c.dy = c.dz = 0;
    c.cruising = false;
    return ErrorCode::Ok;
  }
  case 16:
  case 17:
    if (preset < 1 || preset > 255)
      return ErrorCode::BadRequest;
    if (r.command == 16)
      c.presets.erase(preset);
    else
      c.presets[preset] = c.position;
    return ErrorCode::Ok;
  case 20:
  case 21:
  case 22:
  case 23:
  case 24:
  case 25: return ErrorCode::Ok; // patterns and area scans are accepted and not simulated
  case 26:
    if (preset < 0 || preset >= kCruisePaths || c.cruises[size_t(preset)].isEmpty())
      return ErrorCode::Failed;
    c.cruising = true;
    c.cruisePath = preset;
    c.cruiseIndex = 0;
    c.cruiseNext = 0;
    return ErrorCode::Ok;
  case 27:
  case 28: c.wiper = r.command == 27; return ErrorCode::Ok;
  case 29:
  case 30: c.light = r.command == 29; return ErrorCode::Ok;
  default: return ErrorCode::Unsupported;
  }
}

ErrorCode SimDevice::Cruise(const CruiseRequest& r) {
  std::lock_guard lock(mutex_);
  Channel& c = channels_[size_t(r.channel - 1)];
  LogPtz({r.channel, true, int(r.op), r.path, r.position, r.preset, r.dwell, r.speed});
  QList<CruisePoint>& path = c.cruises[r.path];
  const CruisePoint point{r.preset, r.dwell, r.speed};
  switch (r.op) {
  case CruiseOp::AddPoint:
    if (path.size() >= kCruisePoints || r.preset == 0)
      return ErrorCode::Failed;
    // A position past the end appends: with 3 points, 9 becomes 3.
    path.insert(std::min<qsizetype>(r.position, path.size()), point);
    return ErrorCode::Ok;
  case CruiseOp::DeletePoint:
  case CruiseOp::ChangePoint:
    if (r.position >= path.size())
      return ErrorCode::Failed;
    if (r.op == CruiseOp::DeletePoint)
      path.removeAt(r.position);
    else
      path[r.position] = point;
    return ErrorCode::Ok;
  case CruiseOp::Start:
    if (path.isEmpty())
      return ErrorCode::Failed;
    c.cruising = true;
    c.cruisePath = r.path;
    c.cruiseIndex = 0;
    c.cruiseNext = 0;
    return ErrorCode::Ok;
  case CruiseOp::Stop: c.cruising = false; return ErrorCode::Ok;
  }
  return ErrorCode::BadRequest;
}

CruiseState SimDevice::CruiseInfo(int channel) const {
  std::lock_guard lock(mutex_);
  const Channel& c = channels_[size_t(channel - 1)];
  CruiseState s;
  s.channel = std::uint8_t(channel);
  s.cruising = c.cruising;
  s.path = std::uint8_t(c.cruisePath);
  s.paths = c.cruises;
  return s;
}

// Moves by the time since the last call, so distance does not depend on how often the loop runs:
// pan at speed 10 for 40 ms gives 10 * 8 * 0.04 = 3.2 units. It runs with nothing moving too, or
// the idle time would count in the next move.
void SimDevice::TickPtz(std::int64_t now) {
  std::lock_guard lock(mutex_);
  const double seconds = double(now - lastPtzTick_) / 1000.0;
  lastPtzTick_ = now;
  for (Channel& c : channels_) {
    c.position.pan =
        std::clamp(c.position.pan + c.dx * c.speed * kPanPerSpeed * seconds, -kMaxPan, kMaxPan);
    c.position.tilt =
        std::clamp(c.position.tilt + c.dy * c.speed * kPanPerSpeed * seconds, -kMaxPan, kMaxPan);
    c.position.zoom =
        std::clamp(c.position.zoom + c.dz * c.speed * kZoomPerSpeed * seconds, 1.0, 16.0);
    if (!c.cruising || now < c.cruiseNext)
      continue;
    const QList<CruisePoint>& path = c.cruises[size_t(c.cruisePath)];
    if (path.isEmpty()) {
      c.cruising = false;
      continue;
    }
    // The path may have been shortened meanwhile: index 3 with 3 points left gives 3 % 3 = 0.
    const CruisePoint& point = path[c.cruiseIndex % path.size()];
    // A point whose preset is gone keeps the position but still takes its dwell time, at least one
    // second.
    if (auto it = c.presets.find(point.preset); it != c.presets.end())
      c.position = it->second;
    c.cruiseIndex = (c.cruiseIndex + 1) % int(path.size());
    c.cruiseNext = now + std::max(1, int(point.dwell)) * 1000;
  }
}

bool SimDevice::PtzActive() const {
  std::lock_guard lock(mutex_);
  return std::any_of(channels_.begin(), channels_.end(),
                     [](const Channel& c) { return c.Moving(); });
}

ColorParams SimDevice::Color(int channel) const {
  std::lock_guard lock(mutex_);
  ColorParams p = channels_[size_t(channel - 1)].color;
  p.channel = std::uint8_t(channel);
  p.restoreDefaults = 0;
  return p;
}

ColorParams SimDevice::SetColor(const ColorParams& params) {
  {
    std::lock_guard lock(mutex_);
    ColorParams& c = channels_[size_t(params.channel - 1)].color;
    c = params.restoreDefaults ? ColorParams{} : params;
  }
  // Color takes mutex_ itself, so the lock above ends first.
  return Color(params.channel);
}

ConfigValues SimDevice::GetConfig(const ConfigGet& request) const {
  std::lock_guard lock(mutex_);
  ConfigValues values;
  values.channel = request.channel;
  for (const auto& [key, value] : configStore_) {
    if (key.first == request.channel &&
        (request.keys.isEmpty() || request.keys.contains(key.second)))
      values.entries.append({key.second, value});
    if (values.entries.size() >= devsim::kMaxConfigEntries)
      break;
  }
  return values;
}

ErrorCode SimDevice::SetConfig(const ConfigValues& values) {
  std::lock_guard lock(mutex_);
  // Each entry counts as new even if its key exists: with 1000 stored, 30 more are refused (1030 >
  // 1024). Checked first, so a refused request stores nothing.
  if (configStore_.size() + size_t(values.entries.size()) > kMaxStoredConfig)
    return ErrorCode::TooLarge;
  for (const auto& [key, value] : values.entries) {
    configStore_[{values.channel, key}] = value;
    // The store keeps just the last value of a key, so serial data also goes to the channel's own
    // list.
    if (key == kSerialConfigKey && values.channel >= 1 && values.channel <= int(channels_.size()))
      channels_[size_t(values.channel - 1)].AddSerial(value);
  }
  return ErrorCode::Ok;
}

bool SimDevice::Recording(int channel) const {
  std::lock_guard lock(mutex_);
  return channels_[size_t(channel - 1)].recording;
}

void SimDevice::SetRecording(int channel, bool on) {
  std::lock_guard lock(mutex_);
  channels_[size_t(channel - 1)].recording = on;
}

void SimDevice::AddTalk(const AudioFrame& frame) {
  // Decoded before the lock is taken, so the codec's work holds up no other thread. The byte
  // counts are of the data as received.
  const QByteArray pcm = DecodeDeviceAudio(frame);
  std::lock_guard lock(mutex_);
  stats_.talkBytes += std::uint64_t(frame.data.size());
  if (frame.channel < 1 || frame.channel > int(channels_.size()))
    return;
  TalkLog& talk = channels_[size_t(frame.channel - 1)].talk;
  ++talk.frames;
  talk.bytes += std::uint64_t(frame.data.size());
  talk.last = pcm;
}

SimDevice::TalkLog SimDevice::Talk(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 1 && channel <= int(channels_.size()) ? channels_[size_t(channel - 1)].talk
                                                          : TalkLog{};
}

bool SimDevice::CheckHttpLogin(const QString& user, const QString& password) const {
  std::lock_guard lock(mutex_);
  return user == config_.user && password == config_.password;
}

// A negative irCutMode or an empty clock leaves the earlier value in place.
void SimDevice::HttpCommand(const QString& command, int irCutMode, const QString& clock) {
  std::lock_guard lock(mutex_);
  stats_.lastHttp = command;
  if (irCutMode >= 0)
    stats_.irCutMode = irCutMode;
  if (!clock.isEmpty())
    stats_.clock = clock;
}

int SimDevice::IrCutMode() const {
  std::lock_guard lock(mutex_);
  return stats_.irCutMode;
}

bool SimDevice::HasAudio() const {
  std::lock_guard lock(mutex_);
  return config_.audio;
}
