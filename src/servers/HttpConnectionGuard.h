#pragma once
// Ends the connections of the HTTP service that hold it without use: one whose request head is not
// whole by the head deadline, however it trickles; one on which nothing has moved either way for
// the idle time-out; but a reply that its client takes on average may pause for several idle
// times. Movement is what the kernel counts for the socket (bytes the client acknowledged or
// sent), so a reply whose socket buffers drain while a slow client reads is moving even when the
// server has had nothing new to write for a long while; and a client that paces its download (as
// curl's limiter does) reads its buffers' worth at once and then waits as long as that takes at
// its rate, a minute or two with nothing moving at all. A request in the handler's hands is never
// ended: it gets its answer. A connection is ended by shutting its socket down; the library then
// closes it as it would one whose client went.
//
// Once the service has no connection left after a load, the memory the load took goes back to the
// system.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

enum class HttpConnectionPhase { Head, Handling, Reply };

struct HttpGuardTimes {
  std::int64_t idleMs = 60000; // nothing moving at all; 0: no limit
  std::int64_t headMs = 30000; // from the connection's start to its whole head; 0: no limit
};
// How many idle times a reply moving on average may pause, and the average (since the reply
// began) that counts as moving: a slow line's, far above what a client that merely holds on
// takes.
inline constexpr int kHttpReplyPauses = 4;
inline constexpr std::int64_t kHttpMovingBytesPerSecond = 8192;

// What the guard knows of a connection; times in monotonic milliseconds.
struct HttpConnectionState {
  HttpConnectionPhase phase = HttpConnectionPhase::Head;
  std::int64_t startedMs = 0;
  std::int64_t movedMs = 0;     // when anything moved last
  std::int64_t replyMs = 0;     // when the reply began
  std::uint64_t replyBytes = 0; // moved since
};

// Whether the connection is to end at nowMs.
bool HttpConnectionOverdue(const HttpConnectionState& c, std::int64_t nowMs,
                           const HttpGuardTimes& times);

class HttpConnectionGuard {
public:
  explicit HttpConnectionGuard(const HttpGuardTimes& times);
  ~HttpConnectionGuard();
  HttpConnectionGuard(const HttpConnectionGuard&) = delete;
  HttpConnectionGuard& operator=(const HttpConnectionGuard&) = delete;

  // A new connection, reading its head on the socket.
  void Add(const void* connection, int fd);
  void SetPhase(const void* connection, HttpConnectionPhase phase);
  // Before its socket closes: the guard never touches it again.
  void Remove(const void* connection);

private:
  struct Entry {
    int fd = -1;
    HttpConnectionState state;
    std::uint64_t moved = 0;      // bytes acknowledged by the client and received from it
    std::uint64_t replyStart = 0; // of those, when the reply began
    bool ended = false;
  };
  void Run();
  // Ends what is overdue; true when the service has just gone idle after a load.
  bool Look(std::int64_t nowMs);

  const HttpGuardTimes times_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool loaded_ = false;     // connections came since the memory went back last
  bool idleBefore_ = false; // at the last look
  std::map<const void*, Entry> entries_;
  std::thread thread_;
};
