/*
 * Runs the LAN search, the network change and the back-connect listener of the ZELK SDK. Searches
 * are kept by user value in one shared object, and a network change is a single request that waits
 * for its reply. The listener has one thread, which polls its sockets, takes one frame from each
 * caller and passes the record to the subscribers. Starting and stopping meet that thread through
 * stop_, a waker and two mutexes, and runner_ shows when a call comes from inside a callback.
 */
#include "adapters/ZelkSearch.h"

#include "adapters/DevsimBytes.h"
#include "adapters/DevsimDevice.h"
#include "adapters/DevsimSocket.h"
#include "adapters/SearchRunner.h"
#include "platform/Thread.h"

#include <QLoggingCategory>

#include <poll.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace devsim;

namespace {

Q_LOGGING_CATEGORY(lcBackConnect, "vz.adapters.backconnect", QtWarningMsg)

constexpr int kSearchWindowMs = 3000;
constexpr int kNetChangeWaitMs = 2000;
constexpr int kMaxCallers = 16;
constexpr int kCallerTimeoutMs = 5000;
constexpr qsizetype kMaxCallerBytes = 8192;

KeyedSearches& Searches() {
  static KeyedSearches searches;
  return searches;
}

// The listener of devices that call in: one thread that accepts them, reads the one frame each
// sends, and reports its record to every page that listens, then closes the connection. The
// port is one for the program; the pages share it, and it closes when the last one stops.
class BackConnectListener {
public:
  ~BackConnectListener() { Stop(); }

  // Joins a running listener on the same port, or else stops the old one and opens the port anew.
  // The latter happens only when no other user is subscribed to a running listener.
  int Start(ZELK_BACKCONNECT_CALLBACK callback, void* user, std::uint16_t port) {
    // A callback may not start a listener: this could need to join the very thread it runs on.
    if (runner_ == std::this_thread::get_id())
      return DevsimError::Failed;
    {
      std::lock_guard lock(subscribersMutex_);
      // stop_ is tested too, because a stop asked by a callback leaves listening_ true. A user
      // that is already subscribed gets its callback replaced.
      if (listening_ && !stop_ && port == port_) {
        subscribers_[user] = callback;
        return 0;
      }
      // Another port while other pages listen: theirs goes on, this page's start fails.
      if (listening_ && !stop_ &&
          std::any_of(subscribers_.begin(), subscribers_.end(),
                      [user](const auto& s) { return s.first != user; }))
        return DevsimError::Failed;
    }
    Stop();
    if (int result = Listen(port); result != 0)
      return result;
    // Subscribed only after Listen succeeded, so a port that cannot be opened leaves no subscriber
    // behind.
    std::lock_guard lock(subscribersMutex_);
    subscribers_[user] = callback;
    return 0;
  }

  // Ends the listening of one page; the port closes with the last.
  void Stop(void* user) {
    {
      // The lock must end with this block: Stop() takes the same mutex, which is not recursive.
      std::lock_guard lock(subscribersMutex_);
      subscribers_.erase(user);
      if (!subscribers_.empty())
        return;
    }
    Stop();
  }

  void Stop() {
    // Set before the wake, so that the thread finds it when poll returns.
    stop_ = true;
    waker_.Wake();
    {
      std::lock_guard lock(subscribersMutex_);
      subscribers_.clear();
    }
    if (runner_ == std::this_thread::get_id())
      return; // asked by the callback: the thread ends when it returns
    // The thread takes subscribersMutex_ but not mutex_, so holding mutex_ during the join does
    // not block it.
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
      thread_.join();
    listening_ = false;
  }

private:
  struct Caller {
    Socket socket;
    FrameDecoder decoder;
    std::int64_t opened = 0;
    // Only marks the caller; Run removes it after its loop, so that the indexes keep matching the
    // poll entries.
    bool done = false;
  };

  int Listen(std::uint16_t port) {
    QString error;
    // Opened on the calling thread, so that Start can return a failure of the port.
    Socket listener = ListenTcp(QStringLiteral("127.0.0.1"), port, nullptr, &error);
    if (!listener.valid()) {
      qCWarning(lcBackConnect) << "cannot listen on port" << port << ":" << error;
      return DevsimError::Failed;
    }
    std::lock_guard lock(mutex_);
    // Must be cleared before the thread starts, or Run would end at its first test.
    stop_ = false;
    port_ = port;
    listening_ = true;
    thread_ = StartProgramThread("back-connect",
                                 [this, l = std::move(listener)]() mutable { Run(std::move(l)); });
    return 0;
  }

  void Report(QByteArray& record) {
    std::map<void*, ZELK_BACKCONNECT_CALLBACK> subscribers;
    {
      // The callbacks run on a copy, without the lock, so that they may call a stop function.
      // stop_ is tested before each one, so a stop by one callback keeps the record from the rest.
      std::lock_guard lock(subscribersMutex_);
      subscribers = subscribers_;
    }
    for (const auto& [user, callback] : subscribers)
      if (callback && !stop_)
        callback(record.data(), user);
  }

  // Reads what a caller sent; its record once a whole frame is there.
  static bool Read(Caller& c, QByteArray* record) {
    char buffer[4096];
    const qsizetype n = ReadSome(c.socket.fd(), buffer, sizeof buffer);
    // Nothing to read yet: the caller stays. Zero or another negative result ends it below.
    if (n == -2)
      return false;
    // With 6000 bytes buffered, a further 4096 would make 10096, over the limit of 8192, and the
    // caller is dropped.
    if (n <= 0 || c.decoder.buffered() + n > kMaxCallerBytes) {
      c.done = true;
      return false;
    }
    c.decoder.Append(buffer, n);
    Frame frame;
    QString error;
    // Without a whole frame the caller is kept until more bytes come or its time runs out.
    if (c.decoder.Next(&frame, &error) != FrameDecoder::Status::Ready)
      return false;
    // Set before the frame is checked: a caller has one frame, and a malformed one ends it too.
    c.done = true;
    ByteReader r(frame.payload);
    *record = r.blob(kMaxCallerBytes);
    if (frame.type != MsgType::BackConnect || !r.ok() || record->isEmpty()) {
      qCDebug(lcBackConnect) << "malformed back-connect frame dropped";
      return false;
    }
    // The callback may read kBackConnectSize bytes, so a shorter record is padded; a longer one is
    // not cut.
    if (record->size() < kBackConnectSize)
      *record = record->leftJustified(kBackConnectSize, '\0');
    return true;
  }

  void Run(Socket listener) {
    // Lets Start and Stop recognise a call from a callback on this thread.
    runner_ = std::this_thread::get_id();
    std::vector<std::unique_ptr<Caller>> callers;
    while (!stop_) {
      // Rebuilt each round: entry 0 is the waker, 1 the listener, and caller i is at 2 + i. The
      // 200 ms limit of poll lets silent callers time out without any traffic.
      std::vector<pollfd> fds{{waker_.fd(), POLLIN, 0}, {listener.fd(), POLLIN, 0}};
      for (auto& c : callers)
        fds.push_back({c->socket.fd(), POLLIN, 0});
      ::poll(fds.data(), fds.size(), 200);
      if (fds[0].revents)
        waker_.Drain();
      const std::int64_t now = NowMs();
      for (size_t i = 0; i < callers.size() && !stop_; ++i) {
        QByteArray record;
        // Any event counts, a hang-up too, so that Read notices a closed connection.
        if (fds[2 + i].revents && Read(*callers[i], &record))
          Report(record);
        if (now - callers[i]->opened > kCallerTimeoutMs)
          callers[i]->done = true;
      }
      // Finished callers go before new ones are accepted, which frees their places in the same
      // round.
      std::erase_if(callers, [](const auto& c) { return c->done; });
      for (Socket s = Accept(listener.fd()); s.valid(); s = Accept(listener.fd())) {
        if (int(callers.size()) >= kMaxCallers)
          continue; // closed at once
        auto c = std::make_unique<Caller>();
        c->socket = std::move(s);
        c->opened = now;
        callers.push_back(std::move(c));
      }
    }
    // Cleared because the system may give a later thread the same id.
    runner_ = std::thread::id();
  }

  // Guards the starting and joining of thread_; the map of subscribers has its own mutex.
  std::mutex mutex_;
  std::mutex subscribersMutex_;
  std::map<void*, ZELK_BACKCONNECT_CALLBACK> subscribers_;
  std::atomic<std::uint16_t> port_{0};
  std::atomic<bool> listening_{false};
  std::thread thread_;
  Waker waker_;
  std::atomic<bool> stop_{false};
  std::atomic<std::thread::id> runner_{};
};

BackConnectListener& Listener() {
  static BackConnectListener listener;
  return listener;
}

} // namespace

int ZELK_SearchServerEx(ZELK_SEARCH_CALLBACK callback, void* user) {
  if (!callback) {
    Searches().Stop(user);
    return 0;
  }
  const bool started = Searches().Start(user, SearchProbe{SearchMethod::Zelk, {}}, kSearchWindowMs,
                                        0, [callback, user](const SearchAnswer& answer) {
                                          QByteArray packet = answer.record;
                                          // A shorter answer is padded so that the callback can
                                          // read a full packet. The buffer lasts only for this
                                          // call.
                                          if (packet.size() < kZelkPacketSize)
                                            packet = packet.leftJustified(kZelkPacketSize, '\0');
                                          callback(packet.data(), nullptr, user);
                                        });
  return started ? 0 : DevsimError::Failed;
}

int ZELK_ModifyNewWork(void* record, int flag) {
  if (!record || (flag != 0 && flag != 1))
    return DevsimError::Failed;
  const auto [host, port] = DevsimDevice::SearchEndpoint();
  NetChangeReply reply;
  // The record carries no length, so the caller must supply at least kNetRecordSize bytes.
  const NetChangeRequest request{std::uint8_t(flag),
                                 QByteArray(static_cast<const char*>(record), kNetRecordSize)};
  return ChangeNetwork(host, port, request, kNetChangeWaitMs, &reply) ? 0 : DevsimError::Failed;
}

int ZELK_StartBackConnectListenEx(ZELK_BACKCONNECT_CALLBACK callback, void* user,
                                  unsigned short port) {
  return Listener().Start(callback, user, port);
}

int ZELK_StopBackConnectListen() {
  Listener().Stop();
  return 0;
}

int ZELK_StopBackConnectListenEx(void* user) {
  Listener().Stop(user);
  return 0;
}
