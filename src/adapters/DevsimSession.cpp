#include "adapters/DevsimSession.h"

#include "adapters/DevsimIoLoop.h"
#include "adapters/DevsimSocket.h"
#include "device/RequestSent.h"
#include "platform/TaskPool.h"

#include <QLoggingCategory>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>

using namespace devsim;

namespace {

Q_LOGGING_CATEGORY(lcDevsim, "vz.devsim.session", QtWarningMsg)

constexpr int kExchangeChunk = 8 * 1024; // login and reconnection answers are small
constexpr int kLogoutTimeoutMs = 1000;
constexpr int kDrainBatch = 16; // deliveries of one session before the next one's turn
constexpr int kPingFinishMs = 100;

// Every session's callbacks run here, each session's in arrival order, one at a time.
TaskPool& Dispatchers() {
  static TaskPool* pool =
      new TaskPool("session events", std::clamp(int(std::thread::hardware_concurrency()), 2, 8));
  return *pool;
}

// Reconnections after a link loss: blocking connects and logins, kept off the I/O thread.
TaskPool& Reconnectors() {
  static TaskPool* pool = new TaskPool("session connect", 4, 256 * 1024);
  return *pool;
}

struct Pending {
  bool done = false;
  int error = DevsimError::Ok;
  Frame reply;
};

using Item = std::variant<VideoFrame, AudioFrame, Event, DevsimLink>;
constexpr std::size_t kVideoKind = 0, kAudioKind = 1, kEventKind = 2, kBoundedKinds = 3;
constexpr const char* kKindNames[kBoundedKinds] = {"video frames", "audio frames", "events"};

int ErrorFromCode(ErrorCode code) {
  switch (code) {
  case ErrorCode::LoginRefused: return DevsimError::LoginRefused;
  case ErrorCode::NotLoggedIn: return DevsimError::NotLoggedIn;
  case ErrorCode::BadChannel: return DevsimError::BadChannel;
  case ErrorCode::Unsupported: return DevsimError::Unsupported;
  case ErrorCode::BadRequest:
  case ErrorCode::VersionMismatch: return DevsimError::Protocol;
  default: return DevsimError::Failed;
  }
}

} // namespace

struct DevsimSession::Impl : IoLoop::Client, std::enable_shared_from_this<DevsimSession::Impl> {
  explicit Impl(const DevsimOptions& o) : options(o) {}

  const DevsimOptions options;

  // Credentials and target, written by Login before the link is adopted.
  QString host;
  std::uint16_t port = 0;
  QString user;
  QString password;
  QList<std::uint32_t> families; // empty: any

  mutable std::mutex stateMutex;
  int lastError = DevsimError::Ok;
  QString lastErrorText;
  DeviceInfo info;
  std::uint32_t sessionId = 0;
  bool loggedIn = false;
  std::set<std::pair<int, int>> streams; // channel, stream kind
  std::set<int> audioChannels;

  // The link: Adopt and the I/O thread replace the socket under sendMutex; senders use it under it.
  std::mutex sendMutex;
  Socket socket;
  std::atomic<bool> linkUp{false};
  std::atomic<std::int64_t> lastSend{0};
  std::atomic<std::int64_t> lastReceive{0};
  FrameDecoder decoder; // the I/O thread's while the link is up

  std::mutex pendingMutex;
  std::condition_variable pendingCv;
  std::map<std::uint32_t, Pending*> pending;
  std::atomic<std::uint32_t> nextId{1};

  // Link phases; a lost link waits for its next attempt, which runs on a reconnector.
  enum class Phase { Idle, Linked, Waiting, Connecting };
  std::atomic<Phase> phase{Phase::Idle};
  std::atomic<std::int64_t> recoverAt{0};
  std::atomic<int> attempts{0}; // since the link was lost
  std::mutex phaseMutex;        // guards stop, generation and attemptRunning
  std::condition_variable attemptDone;
  std::atomic<bool> stop{false};
  std::uint64_t generation = 0; // one per Login: a late task of an earlier login does nothing
  bool attemptRunning = false;
  std::atomic<bool> loggingOut{false}; // the device closing the link now is no loss

  // The socket a blocking login or reconnection exchanges on; Logout shuts it to end the wait.
  std::mutex connectingMutex;
  int connectingFd = -1;

  // Deliveries to the callbacks, drained by the shared dispatchers.
  std::mutex queueMutex;
  std::condition_variable queueIdle;
  std::deque<Item> queue;
  std::array<int, kBoundedKinds> queued{}; // by the kind's index in Item
  bool deliveringVideo = false;
  bool dispatcherStop = false;
  bool scheduled = false; // a drain task is queued or running
  bool draining = false;
  std::thread::id drainer;
  std::array<std::atomic<std::uint64_t>, kBoundedKinds> dropped{};
  std::int64_t videoBytes = 0; // of the video frames waiting
  std::atomic<std::uint64_t> droppedRecorded{0};
  std::uint64_t lostTold = 0; // recorded streams told of a loss since the queue last emptied

  std::mutex callbacksMutex;
  Callbacks callbacks;

  std::uint32_t NewId() {
    std::uint32_t id = nextId++;
    if (id == 0)
      id = nextId++;
    return id;
  }

  void SetError(int code, const QString& text) {
    std::lock_guard lock(stateMutex);
    lastError = code;
    lastErrorText = text;
    if (code != DevsimError::Ok)
      qCDebug(lcDevsim) << "device" << host << port << "error" << code << text;
  }

  // ----- dispatcher

  // Each kind from the device waits in a bounded number; past it the oldest of its kind goes,
  // so a flood of one kind neither grows the client nor pushes the others out. Link states are
  // the session's own, few, and never dropped.
  int Bound(std::size_t kind) const {
    switch (kind) {
    case kVideoKind: return std::max(1, options.maxQueuedVideoFrames);
    case kAudioKind: return std::max(1, options.maxQueuedAudioFrames);
    case kEventKind: return std::max(1, options.maxQueuedEvents);
    default: return std::numeric_limits<int>::max();
    }
  }

  static std::int64_t VideoBytes(const Item& item) {
    const auto* v = std::get_if<VideoFrame>(&item);
    return v ? std::int64_t(v->jpeg.size()) : 0;
  }
  static bool Recorded(const Item& item, std::uint64_t recorded) {
    const auto* v = std::get_if<VideoFrame>(&item);
    return v && (recorded & DevsimSession::StreamBit(v->channel, v->stream)) != 0;
  }
  std::uint64_t RecordedStreams() {
    std::lock_guard lock(callbacksMutex);
    return callbacks.recorded ? callbacks.recorded() : 0;
  }
  // Under queueMutex: drops the oldest waiting item of the kind that the test passes.
  template <class Test> bool DropOldest(std::size_t kind, Test test) {
    const auto it = std::find_if(queue.begin(), queue.end(),
                                 [&](const Item& i) { return i.index() == kind && test(i); });
    if (it == queue.end())
      return false;
    videoBytes -= VideoBytes(*it);
    queue.erase(it);
    --queued[kind];
    if (dropped[kind]++ == 0)
      qCWarning(lcDevsim) << "device" << host << port << "falls behind: dropping the oldest"
                          << kKindNames[kind];
    return true;
  }

  // The streams whose loss was told: each once until the queue empties.
  void TellRecordedLost(std::uint64_t lost) {
    if (!lost)
      return;
    decltype(callbacks.recordedLost) tell;
    {
      std::lock_guard lock(callbacksMutex);
      tell = callbacks.recordedLost;
    }
    for (int bit = 0; tell && bit < 64; ++bit)
      if (lost & (std::uint64_t(1) << bit))
        tell(bit / 2 + 1, StreamKind(bit % 2));
  }

  void Post(Item item) {
    bool submit = false;
    std::uint64_t lost = 0;
    const std::size_t kind = item.index();
    // A frame the recorder needs is never dropped because the view fell behind: only frames of
    // streams that are just shown go at the count's bound; the recorded ones wait within bytes.
    const std::uint64_t recorded = kind == kVideoKind ? RecordedStreams() : 0;
    {
      std::lock_guard lock(queueMutex);
      if (kind < kBoundedKinds && queued[kind] >= Bound(kind))
        DropOldest(kind, [&](const Item& i) { return !Recorded(i, recorded); });
      if (kind == kVideoKind) {
        videoBytes += VideoBytes(item);
        while (videoBytes > options.maxQueuedVideoBytes) {
          std::uint64_t bit = 0;
          if (!DropOldest(kind, [&](const Item& i) {
                if (Recorded(i, recorded))
                  bit = DevsimSession::StreamBit(std::get<VideoFrame>(i).channel,
                                                 std::get<VideoFrame>(i).stream);
                return true;
              }))
            break;
          lost |= bit & ~lostTold;
          lostTold |= bit;
          if (bit && droppedRecorded++ == 0)
            qCWarning(lcDevsim) << "device" << host << port
                                << "falls behind past its bytes: dropping recorded video frames";
        }
      }
      if (kind < kBoundedKinds)
        ++queued[kind];
      queue.push_back(std::move(item));
      submit = !scheduled && !dispatcherStop;
      scheduled = scheduled || submit;
    }
    TellRecordedLost(lost);
    if (submit)
      Dispatchers().Submit([self = shared_from_this()] { self->Drain(); });
  }

  void Deliver(const Item& item) {
    Callbacks cb;
    {
      std::lock_guard lock(callbacksMutex);
      cb = callbacks;
    }
    if (auto* v = std::get_if<VideoFrame>(&item); v && cb.video)
      cb.video(*v);
    else if (auto* a = std::get_if<AudioFrame>(&item); a && cb.audio)
      cb.audio(*a);
    else if (auto* e = std::get_if<Event>(&item); e && cb.event)
      cb.event(*e);
    else if (auto* l = std::get_if<DevsimLink>(&item); l && cb.link)
      cb.link(*l);
  }

  // Delivers a batch, then leaves the dispatcher to other sessions and comes back for the rest.
  void Drain() {
    std::unique_lock lock(queueMutex);
    if (draining)
      return; // a task of an earlier login still runs; it drains
    draining = true;
    drainer = std::this_thread::get_id();
    for (int n = 0; n < kDrainBatch && !dispatcherStop && !queue.empty(); ++n) {
      Item item = std::move(queue.front());
      queue.pop_front();
      deliveringVideo = std::holds_alternative<VideoFrame>(item);
      if (item.index() < kBoundedKinds)
        --queued[item.index()];
      videoBytes -= VideoBytes(item);
      lock.unlock();
      Deliver(item);
      lock.lock();
      deliveringVideo = false;
    }
    draining = false;
    drainer = {};
    if (queue.empty())
      lostTold = 0;
    const bool again = !dispatcherStop && !queue.empty();
    scheduled = again;
    queueIdle.notify_all();
    lock.unlock();
    if (again)
      Dispatchers().Submit([self = shared_from_this()] { self->Drain(); });
  }

  // Drops what waits and waits for a running callback, unless the caller is that callback.
  void StopDispatch() {
    std::unique_lock lock(queueMutex);
    dispatcherStop = true;
    queue.clear();
    queued = {};
    videoBytes = 0;
    lostTold = 0;
    if (drainer != std::this_thread::get_id())
      queueIdle.wait(lock, [&] { return !draining; });
  }

  // A frame the videoNow callback takes skips a thread hand-off; it may only while no earlier
  // frame waits for the dispatcher, so frames keep their order. Only the link's reader posts
  // frames, so none can slip in between the check and the call.
  bool TakenAtOnce(const VideoFrame& frame) {
    {
      std::lock_guard lock(queueMutex);
      if (queued[kVideoKind] > 0 || deliveringVideo)
        return false;
    }
    std::lock_guard lock(callbacksMutex); // SetCallbacks waits for a running call
    return callbacks.videoNow && callbacks.videoNow(frame);
  }

  // ----- frames from the device

  // A pushed message goes to the dispatcher; false when it is malformed.
  bool HandlePush(const Frame& frame) {
    QString why;
    switch (frame.type) {
    case MsgType::VideoFrame: {
      VideoFrame m;
      if (!Decode(frame.payload, &m, &why))
        break;
      if (!TakenAtOnce(m))
        Post(std::move(m));
      return true;
    }
    case MsgType::AudioFrame: {
      AudioFrame m;
      if (!Decode(frame.payload, &m, &why))
        break;
      Post(std::move(m));
      return true;
    }
    case MsgType::Event: {
      Event m;
      if (!Decode(frame.payload, &m, &why))
        break;
      Post(std::move(m));
      return true;
    }
    default: qCDebug(lcDevsim) << "ignoring pushed" << MsgTypeName(frame.type); return true;
    }
    SetError(DevsimError::Protocol, why);
    return false;
  }

  // A frame read by the reader thread; false when the link must be dropped.
  bool HandleFrame(Frame&& frame) {
    if (frame.requestId == 0)
      return HandlePush(frame);
    std::lock_guard lock(pendingMutex);
    auto it = pending.find(frame.requestId);
    if (it != pending.end()) {
      it->second->reply = std::move(frame);
      it->second->done = true;
      pendingCv.notify_all();
    }
    return true; // a reply nobody waits for (ping, late answer) is dropped
  }

  void FailAllPending(int error) {
    std::lock_guard lock(pendingMutex);
    for (auto& [id, p] : pending) {
      p->done = true;
      p->error = error;
    }
    pending.clear();
    pendingCv.notify_all();
  }

  // Evaluates a reply: DevsimError::Ok or the error, with its text.
  static int ReplyError(const Frame& reply, MsgType request, QString* text) {
    if (reply.type == MsgType::Error) {
      ErrorReply e;
      if (!Decode(reply.payload, &e, text))
        return DevsimError::Protocol;
      *text = e.message;
      return ErrorFromCode(e.code);
    }
    if (reply.type != ReplyType(request)) {
      *text = QStringLiteral("unexpected %1 in answer to %2")
                  .arg(MsgTypeName(reply.type), MsgTypeName(request));
      return DevsimError::Protocol;
    }
    return DevsimError::Ok;
  }

  // ----- blocking exchange on a socket the reader does not own yet (login, reconnection)

  int Exchange(Socket& s, FrameDecoder& dec, MsgType type, const QByteArray& payload,
               std::int64_t deadline, Frame* reply, QString* text) {
    const std::uint32_t id = NewId();
    const QByteArray bytes = EncodeFrame(type, id, payload);
    if (!SendAll(s.fd(), bytes.constData(), bytes.size(), deadline)) {
      *text = QStringLiteral("cannot send %1").arg(MsgTypeName(type));
      return DevsimError::Unreachable;
    }
    char buffer[kExchangeChunk];
    for (;;) {
      Frame frame;
      QString why;
      FrameDecoder::Status status;
      while ((status = dec.Next(&frame, &why)) == FrameDecoder::Status::Ready) {
        if (frame.requestId == id) {
          *reply = std::move(frame);
          return ReplyError(*reply, type, text);
        }
        if (frame.requestId == 0 && !HandlePush(frame)) {
          *text = QStringLiteral("malformed message from the device");
          return DevsimError::Protocol;
        }
      }
      if (status == FrameDecoder::Status::Error) {
        *text = why;
        return DevsimError::Protocol;
      }
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) {
        *text = QStringLiteral("no answer to %1").arg(MsgTypeName(type));
        return DevsimError::TimedOut;
      }
      pollfd fd{s.fd(), POLLIN, 0};
      const int ready = ::poll(&fd, 1, int(left));
      if (stop) {
        *text = QStringLiteral("stopped");
        return DevsimError::Unreachable;
      }
      if (ready <= 0)
        continue;
      const qsizetype n = ReadSome(s.fd(), buffer, sizeof buffer);
      if (n == 0 || n == -1) {
        *text = QStringLiteral("the device closed the connection");
        return DevsimError::Unreachable;
      }
      if (n > 0)
        dec.Append(buffer, n);
    }
  }

  // Connects and logs in on a new socket; on success s holds the link. Stop() interrupts it.
  int Connect(Socket* s, FrameDecoder* dec, QString* text) {
    ConnectResult result;
    *s = ConnectTcp(host, port, options.connectTimeoutMs, options.loopbackOnly, &result, text);
    if (result != ConnectResult::Ok)
      return DevsimError::Unreachable;
    {
      std::lock_guard lock(connectingMutex);
      if (stop) {
        *text = QStringLiteral("stopped");
        return DevsimError::Unreachable;
      }
      connectingFd = s->fd();
    }
    const int error = Greet(s, dec, text);
    std::lock_guard lock(connectingMutex);
    connectingFd = -1;
    return error;
  }

  // Hello and login proof on a connected socket.
  int Greet(Socket* s, FrameDecoder* dec, QString* text) {
    const std::int64_t deadline = NowMs() + options.requestTimeoutMs;
    Frame reply;
    int error =
        Exchange(*s, *dec, MsgType::Hello,
                 Encode(Hello{kProtocolVersion, kProtocolVersion, QStringLiteral("VornZUD")}),
                 deadline, &reply, text);
    HelloReply hello;
    if (error == DevsimError::Ok && !Decode(reply.payload, &hello, text))
      error = DevsimError::Protocol;
    if (error != DevsimError::Ok)
      return error;
    if (!families.isEmpty() && !families.contains(hello.typeCode)) {
      *text = QStringLiteral("the device is of family %1").arg(hello.typeCode);
      return DevsimError::LoginRefused;
    }
    devsim::Login login{user, LoginProof(password, hello.nonce, user),
                        families.isEmpty() ? 0 : hello.typeCode};
    error = Exchange(*s, *dec, MsgType::Login, Encode(login), deadline, &reply, text);
    LoginReply accepted;
    if (error == DevsimError::Ok && !Decode(reply.payload, &accepted, text))
      error = DevsimError::Protocol;
    if (error != DevsimError::Ok)
      return error;
    std::lock_guard lock(stateMutex);
    info = accepted.info;
    sessionId = accepted.session;
    return DevsimError::Ok;
  }

  // Opens again what was open before a link loss; a channel that fails stays closed.
  void Reopen(Socket& s, FrameDecoder& dec) {
    std::set<std::pair<int, int>> openStreams;
    std::set<int> openAudio;
    {
      std::lock_guard lock(stateMutex);
      openStreams = streams;
      openAudio = audioChannels;
    }
    const std::int64_t deadline = NowMs() + options.requestTimeoutMs;
    Frame reply;
    QString text;
    for (const auto& [channel, kind] : openStreams) {
      if (Exchange(s, dec, MsgType::OpenStream,
                   Encode(StreamRequest{std::uint8_t(channel), StreamKind(kind)}), deadline, &reply,
                   &text) != DevsimError::Ok)
        qCWarning(lcDevsim) << "stream of channel" << channel << "not reopened:" << text;
    }
    for (int channel : openAudio)
      Exchange(s, dec, MsgType::OpenAudio, Encode(ChannelSwitch{std::uint8_t(channel), 1}),
               deadline, &reply, &text);
  }

  // ----- the link on the shared I/O thread

  std::int64_t Due() const {
    return std::min(lastSend + options.keepAliveMs, lastReceive + options.linkTimeoutMs + 1);
  }

  // Hands a logged-in socket to the I/O thread.
  void Adopt(Socket&& s, FrameDecoder&& dec) {
    int fd;
    {
      std::lock_guard lock(sendMutex);
      socket = std::move(s);
      fd = socket.fd();
    }
    decoder = std::move(dec);
    lastReceive = NowMs();
    lastSend = lastReceive.load();
    attempts = 0;
    phase = Phase::Linked;
    linkUp = true;
    IoLoop::Shared().Watch(this, fd, Due());
  }

  // On the I/O thread; returns the next due time.
  std::int64_t LinkLost(const QString& why) {
    linkUp = false;
    const int fd = socket.fd();
    if (fd >= 0)
      ::shutdown(fd, SHUT_RDWR); // ends a sender's wait before its lock is taken here
    IoLoop::Shared().Watch(this, -1, IoLoop::kNever); // before the close frees the number
    {
      std::lock_guard lock(sendMutex);
      socket.Close();
    }
    decoder = FrameDecoder();
    FailAllPending(DevsimError::Unreachable);
    SetError(DevsimError::Unreachable, why);
    qCInfo(lcDevsim) << "link to" << host << port << "lost:" << why;
    Post(DevsimLink::Reconnect);
    return ScheduleRecovery();
  }

  // The next attempt's time, or giving up; returns the next due time.
  std::int64_t ScheduleRecovery() {
    if (!options.autoReconnect ||
        (options.reconnectAttempts > 0 && attempts >= options.reconnectAttempts)) {
      GiveUp();
      return IoLoop::kNever;
    }
    recoverAt = NowMs() + options.reconnectIntervalMs;
    phase = Phase::Waiting;
    return recoverAt;
  }

  void GiveUp() {
    {
      std::lock_guard lock(stateMutex);
      loggedIn = false;
    }
    phase = Phase::Idle;
    IoLoop::Shared().Remove(this);
    Post(DevsimLink::Failed);
  }

  // One reconnection attempt, on a reconnector.
  void Attempt(std::uint64_t forLogin) {
    {
      std::lock_guard lock(phaseMutex);
      if (stop || forLogin != generation)
        return;
      attemptRunning = true;
    }
    Post(DevsimLink::Connecting);
    Socket s;
    FrameDecoder dec;
    QString text;
    const int error = Connect(&s, &dec, &text);
    if (!stop) {
      if (error == DevsimError::Ok) {
        Reopen(s, dec);
        Adopt(std::move(s), std::move(dec));
        SetError(DevsimError::Ok, {});
        Post(DevsimLink::Ok);
      } else {
        SetError(error, text);
        // The same credentials would be refused again, and a device may lock an account that
        // keeps failing: a refusal ends the recovery (the login thread tries again later).
        if (error == DevsimError::LoginRefused)
          GiveUp();
        else
          IoLoop::Shared().Reschedule(this, ScheduleRecovery());
      }
    }
    std::lock_guard lock(phaseMutex);
    attemptRunning = false;
    attemptDone.notify_all();
  }

  // A ping when nothing was sent for a while; skipped while a sender holds the link, which
  // sends anyway. The I/O thread never waits long for a full socket.
  void SendPing() {
    std::unique_lock lock(sendMutex, std::try_to_lock);
    if (!lock.owns_lock() || !socket.valid())
      return;
    const QByteArray bytes = EncodeMessage(MsgType::Ping, NewId(), Ping{std::uint64_t(NowMs())});
    const qsizetype n = WriteSome(socket.fd(), bytes.constData(), bytes.size());
    if (n == -2)
      return;
    if (n < 0 || (n < bytes.size() && !SendAll(socket.fd(), bytes.constData() + n, bytes.size() - n,
                                               NowMs() + kPingFinishMs)))
      ::shutdown(socket.fd(), SHUT_RDWR);
    lastSend = NowMs();
  }

  // Reads what waits; false with a reason when the link broke.
  bool ReadAvailable(char* buffer, std::size_t capacity, QString* why) {
    for (int reads = 0; reads < 16; ++reads) {
      const qsizetype n = ReadSome(socket.fd(), buffer, qsizetype(capacity));
      if (n == -2)
        return true;
      if (n <= 0) {
        *why = n == 0 ? QStringLiteral("the device closed the connection")
                      : QStringLiteral("read error");
        return false;
      }
      lastReceive = NowMs();
      decoder.Append(buffer, n);
      Frame frame;
      FrameDecoder::Status status;
      while ((status = decoder.Next(&frame, why)) == FrameDecoder::Status::Ready) {
        if (!HandleFrame(std::move(frame))) {
          *why = QStringLiteral("malformed message from the device");
          return false;
        }
      }
      if (status == FrameDecoder::Status::Error)
        return false;
    }
    return true;
  }

  std::int64_t OnReadable(char* buffer, std::size_t capacity) override {
    if (!linkUp || stop)
      return IoLoop::kNever;
    QString why;
    if (ReadAvailable(buffer, capacity, &why))
      return Due();
    if (!loggingOut)
      return LinkLost(why);
    linkUp = false; // the device closed the link of a logout; Logout closes the socket
    IoLoop::Shared().Watch(this, -1, IoLoop::kNever);
    return IoLoop::kNever;
  }

  // The loop can be held up past the link's time-out by another link's callback: what the device
  // sent meanwhile, still unread, is no silence; it is read on the loop's next turn.
  bool BytesWait() {
    pollfd p{socket.fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLIN))
      return false;
    lastReceive = NowMs();
    return true;
  }

  std::int64_t OnTimer(std::int64_t now) override {
    if (stop)
      return IoLoop::kNever;
    if (phase == Phase::Waiting) {
      if (now < recoverAt)
        return recoverAt;
      phase = Phase::Connecting;
      ++attempts;
      std::uint64_t forLogin;
      {
        std::lock_guard lock(phaseMutex);
        forLogin = generation;
      }
      Reconnectors().Submit([self = shared_from_this(), forLogin] { self->Attempt(forLogin); });
      return IoLoop::kNever;
    }
    if (phase != Phase::Linked || !linkUp)
      return IoLoop::kNever;
    if (now - lastReceive > options.linkTimeoutMs && !BytesWait())
      return LinkLost(QStringLiteral("no answer for %1 ms").arg(options.linkTimeoutMs));
    if (now - lastSend >= options.keepAliveMs)
      SendPing();
    return Due();
  }

  // ----- requests from any thread

  int Call(MsgType type, const QByteArray& payload, Frame* reply, int timeoutMs = 0) {
    if (!linkUp) {
      const bool in = IsLoggedInState();
      SetError(in ? DevsimError::Unreachable : DevsimError::NotLoggedIn,
               in ? QStringLiteral("link down") : QStringLiteral("not logged in"));
      TellRequestSent(); // it never will be
      return in ? DevsimError::Unreachable : DevsimError::NotLoggedIn;
    }
    Pending p;
    const std::uint32_t id = NewId();
    {
      std::lock_guard lock(pendingMutex);
      pending[id] = &p;
    }
    const std::int64_t deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : options.requestTimeoutMs);
    const QByteArray bytes = EncodeFrame(type, id, payload);
    bool sent;
    {
      std::lock_guard lock(sendMutex);
      sent = socket.valid() && SendAll(socket.fd(), bytes.constData(), bytes.size(), deadline);
      if (!sent && socket.valid())
        ::shutdown(socket.fd(), SHUT_RDWR); // the reader sees the loss and recovers
      lastSend = NowMs();
    }
    TellRequestSent();
    std::unique_lock lock(pendingMutex);
    if (sent)
      pendingCv.wait_until(
          lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline - NowMs()),
          [&] { return p.done; });
    pending.erase(id);
    lock.unlock();
    QString text;
    int error;
    if (!sent) {
      error = DevsimError::Unreachable;
      text = QStringLiteral("cannot send %1").arg(MsgTypeName(type));
    } else if (!p.done) {
      error = DevsimError::TimedOut;
      text = QStringLiteral("no answer to %1").arg(MsgTypeName(type));
    } else if (p.error != DevsimError::Ok) {
      error = p.error;
      text = QStringLiteral("link lost");
    } else {
      error = ReplyError(p.reply, type, &text);
      if (reply)
        *reply = std::move(p.reply);
    }
    SetError(error, text);
    return error;
  }

  // A request whose reply payload decodes into R.
  template <class R> bool Request(MsgType type, const QByteArray& payload, R* out) {
    Frame reply;
    if (Call(type, payload, &reply) != DevsimError::Ok)
      return false;
    QString why;
    R ignored; // a caller that passes no out only wants to know whether it worked
    if (!Decode(reply.payload, out ? out : &ignored, &why)) {
      SetError(DevsimError::Protocol, why);
      return false;
    }
    return true;
  }

  bool CheckChannel(int channel, bool deviceAllowed) {
    if (channel <= kMaxChannels && (channel >= 1 || (deviceAllowed && channel == 0)))
      return true;
    SetError(DevsimError::BadChannel, QStringLiteral("channel %1 out of range").arg(channel));
    return false;
  }

  bool IsLoggedInState() const {
    std::lock_guard lock(stateMutex);
    return loggedIn;
  }

  // Ends the recovery and the deliveries; afterwards no thread but the caller's touches the link.
  void Stop() {
    {
      std::lock_guard lock(phaseMutex);
      stop = true;
    }
    {
      std::lock_guard lock(connectingMutex);
      if (connectingFd >= 0)
        ::shutdown(connectingFd, SHUT_RDWR);
    }
    {
      std::unique_lock lock(phaseMutex);
      attemptDone.wait(lock, [&] { return !attemptRunning; });
    }
    IoLoop::Shared().Remove(this); // after the attempt, which may have adopted a link
    phase = Phase::Idle;
    StopDispatch();
  }
};

DevsimSession::DevsimSession(const DevsimOptions& options) : d(std::make_shared<Impl>(options)) {}

// Destroyed from its own callback, the delivery task keeps the state alive until it returns.
DevsimSession::~DevsimSession() { Logout(); }

void DevsimSession::SetCallbacks(Callbacks callbacks) {
  std::lock_guard lock(d->callbacksMutex);
  d->callbacks = std::move(callbacks);
}

bool DevsimSession::Login(const QString& host, std::uint16_t port, const QString& user,
                          const QString& password, std::uint32_t family) {
  return Login(host, port, user, password,
               family ? QList<std::uint32_t>{family} : QList<std::uint32_t>{});
}

bool DevsimSession::Login(const QString& host, std::uint16_t port, const QString& user,
                          const QString& password, const QList<std::uint32_t>& families) {
  Logout();
  d->host = host;
  d->port = port;
  d->user = user;
  d->password = password;
  d->families = families;
  d->loggingOut = false;
  {
    std::lock_guard lock(d->phaseMutex);
    ++d->generation;
    d->stop = false;
  }
  {
    std::lock_guard lock(d->queueMutex);
    d->dispatcherStop = false;
    d->scheduled = false;
    d->queue.clear();
    d->queued = {};
    d->videoBytes = 0;
    d->lostTold = 0;
  }

  Socket s;
  FrameDecoder dec;
  QString text;
  const int error = d->Connect(&s, &dec, &text);
  d->SetError(error, text);
  if (error != DevsimError::Ok) {
    d->Stop();
    return false;
  }
  {
    std::lock_guard lock(d->stateMutex);
    d->loggedIn = true;
  }
  d->Adopt(std::move(s), std::move(dec));
  return true;
}

void DevsimSession::Logout() {
  if (d->linkUp) {
    int error;
    QString text;
    {
      std::lock_guard lock(d->stateMutex);
      error = d->lastError;
      text = d->lastErrorText;
    }
    Frame reply; // best effort: the device also drops links that fall silent
    d->loggingOut = true;
    d->Call(MsgType::Logout, {}, &reply, kLogoutTimeoutMs);
    d->SetError(error, text);
  }
  d->Stop();
  d->linkUp = false;
  {
    std::lock_guard lock(d->sendMutex);
    d->socket.Close();
  }
  d->FailAllPending(DevsimError::Unreachable);
  std::lock_guard lock(d->stateMutex);
  d->loggedIn = false;
  d->streams.clear();
  d->audioChannels.clear();
}

bool DevsimSession::IsLoggedIn() const { return d->IsLoggedInState(); }

int DevsimSession::GetLastError() const {
  std::lock_guard lock(d->stateMutex);
  return d->lastError;
}

QString DevsimSession::GetLastErrorText() const {
  std::lock_guard lock(d->stateMutex);
  return d->lastErrorText;
}

DeviceInfo DevsimSession::Info() const {
  std::lock_guard lock(d->stateMutex);
  return d->info;
}

std::uint32_t DevsimSession::SessionId() const {
  std::lock_guard lock(d->stateMutex);
  return d->sessionId;
}

bool DevsimSession::GetDeviceInfo(DeviceInfo* info) {
  return d->Request(MsgType::GetInfo, {}, info);
}

bool DevsimSession::OpenStream(int channel, StreamKind stream, StreamReply* reply) {
  if (!d->CheckChannel(channel, false))
    return false;
  StreamReply r;
  if (!d->Request(MsgType::OpenStream, Encode(StreamRequest{std::uint8_t(channel), stream}), &r))
    return false;
  if (reply)
    *reply = r;
  std::lock_guard lock(d->stateMutex);
  d->streams.insert({channel, int(stream)});
  return true;
}

bool DevsimSession::CloseStream(int channel, StreamKind stream) {
  if (!d->CheckChannel(channel, false))
    return false;
  {
    std::lock_guard lock(d->stateMutex);
    d->streams.erase({channel, int(stream)});
  }
  Empty e;
  return d->Request(MsgType::CloseStream, Encode(StreamRequest{std::uint8_t(channel), stream}), &e);
}

bool DevsimSession::OpenAudio(int channel, bool on) {
  if (!d->CheckChannel(channel, false))
    return false;
  Empty e;
  if (!d->Request(MsgType::OpenAudio,
                  Encode(ChannelSwitch{std::uint8_t(channel), std::uint8_t(on)}), &e))
    return false;
  std::lock_guard lock(d->stateMutex);
  if (on)
    d->audioChannels.insert(channel);
  else
    d->audioChannels.erase(channel);
  return true;
}

bool DevsimSession::Snapshot(int channel, QByteArray* jpeg) {
  if (!d->CheckChannel(channel, false))
    return false;
  SnapshotReply r;
  if (!d->Request(MsgType::Snapshot, Encode(ChannelRequest{std::uint8_t(channel)}), &r))
    return false;
  if (jpeg)
    *jpeg = std::move(r.jpeg);
  return true;
}

bool DevsimSession::PtzCommand(int channel, int command, int param1, int param2) {
  if (!d->CheckChannel(channel, false))
    return false;
  Empty e;
  return d->Request(
      MsgType::Ptz,
      Encode(PtzRequest{std::uint8_t(channel), std::uint16_t(command), param1, param2}), &e);
}

bool DevsimSession::Cruise(const CruiseRequest& request) {
  if (!d->CheckChannel(request.channel, false))
    return false;
  Empty e;
  return d->Request(MsgType::Cruise, Encode(request), &e);
}

bool DevsimSession::GetCruise(int channel, CruiseState* state) {
  if (!d->CheckChannel(channel, false))
    return false;
  return d->Request(MsgType::CruiseGet, Encode(ChannelRequest{std::uint8_t(channel)}), state);
}

bool DevsimSession::GetColor(int channel, ColorParams* params) {
  if (!d->CheckChannel(channel, false))
    return false;
  return d->Request(MsgType::ColorGet, Encode(ChannelRequest{std::uint8_t(channel)}), params);
}

bool DevsimSession::SetColor(const ColorParams& params, ColorParams* applied) {
  if (!d->CheckChannel(params.channel, false))
    return false;
  ColorParams r;
  if (!d->Request(MsgType::ColorSet, Encode(params), &r))
    return false;
  if (applied)
    *applied = r;
  return true;
}

bool DevsimSession::GetConfig(int channel, const QStringList& keys, ConfigValues* values) {
  if (!d->CheckChannel(channel, true))
    return false;
  return d->Request(MsgType::ConfigGet, Encode(ConfigGet{std::uint8_t(channel), keys}), values);
}

bool DevsimSession::SetConfig(const ConfigValues& values) {
  if (!d->CheckChannel(values.channel, true))
    return false;
  Empty e;
  return d->Request(MsgType::ConfigSet, Encode(values), &e);
}

bool DevsimSession::StartTalk(int channel, bool on) {
  if (!d->CheckChannel(channel, false))
    return false;
  Empty e;
  return d->Request(MsgType::Talk, Encode(ChannelSwitch{std::uint8_t(channel), std::uint8_t(on)}),
                    &e);
}

bool DevsimSession::SendTalkAudio(const AudioFrame& frame) {
  if (!d->CheckChannel(frame.channel, false))
    return false;
  if (!d->linkUp) {
    d->SetError(DevsimError::Unreachable, QStringLiteral("link down"));
    return false;
  }
  const QByteArray bytes = EncodeMessage(MsgType::TalkAudio, 0, frame);
  std::lock_guard lock(d->sendMutex);
  if (!d->socket.valid() || !SendAll(d->socket.fd(), bytes.constData(), bytes.size(),
                                     NowMs() + d->options.requestTimeoutMs)) {
    d->SetError(DevsimError::Unreachable, QStringLiteral("cannot send talk audio"));
    return false;
  }
  d->lastSend = NowMs();
  return true;
}

bool DevsimSession::GetRecordState(int channel, bool* recording) {
  if (!d->CheckChannel(channel, false))
    return false;
  ChannelSwitch r;
  if (!d->Request(MsgType::RecordGet, Encode(ChannelRequest{std::uint8_t(channel)}), &r))
    return false;
  if (recording)
    *recording = r.on != 0;
  return true;
}

bool DevsimSession::SetRecordState(int channel, bool recording) {
  if (!d->CheckChannel(channel, false))
    return false;
  Empty e;
  return d->Request(MsgType::RecordSet,
                    Encode(ChannelSwitch{std::uint8_t(channel), std::uint8_t(recording)}), &e);
}

bool DevsimSession::Upgrade(const QByteArray& firmware, const QString& name) {
  if (firmware.isEmpty() || std::uint64_t(firmware.size()) > kMaxFirmware) {
    d->SetError(DevsimError::Failed,
                QStringLiteral("firmware of %1 bytes refused").arg(firmware.size()));
    return false;
  }
  Empty e;
  if (!d->Request(MsgType::UpgradeBegin, Encode(UpgradeBegin{std::uint32_t(firmware.size()), name}),
                  &e))
    return false;
  for (qsizetype offset = 0; offset < firmware.size(); offset += kMaxUpgradeChunk) {
    const UpgradeData chunk{std::uint32_t(offset), firmware.mid(offset, kMaxUpgradeChunk)};
    if (!d->Request(MsgType::UpgradeData, Encode(chunk), &e))
      return false;
  }
  return d->Request(MsgType::UpgradeEnd, {}, &e);
}

std::uint64_t DevsimSession::DroppedVideoFrames() const { return d->dropped[kVideoKind]; }

std::uint64_t DevsimSession::DroppedRecordedFrames() const { return d->droppedRecorded; }

std::uint64_t DevsimSession::DroppedAudioFrames() const { return d->dropped[kAudioKind]; }

std::uint64_t DevsimSession::DroppedEvents() const { return d->dropped[kEventKind]; }

int DevsimSession::QueuedItems() const {
  std::lock_guard lock(d->queueMutex);
  return int(d->queue.size());
}

int DevsimSession::DispatcherThreads() { return Dispatchers().ThreadCount(); }
