#pragma once
// Writes the rest of the handler's long replies while their connections wait suspended, all from
// one thread, so that a slow reader costs no thread. Each reply's finish is called once, from the
// writer's thread or from Stop, when the reply is out or its socket fails (the connection guard
// shuts down one on which nothing moves).

#include <QByteArray>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Sends what the socket takes now; false when the peer is gone.
bool HttpSendSome(int fd, const QByteArray& bytes, qsizetype* sent);

class HttpReplyWriter {
public:
  HttpReplyWriter();
  ~HttpReplyWriter();
  HttpReplyWriter(const HttpReplyWriter&) = delete;
  HttpReplyWriter& operator=(const HttpReplyWriter&) = delete;

  // Takes a reply whose first `sent` bytes are out.
  void Add(int fd, QByteArray bytes, qsizetype sent, std::function<void()> finish);
  // Finishes every reply; one added later is finished at once, unwritten.
  void Stop();

private:
  struct Entry {
    QByteArray bytes;
    qsizetype sent = 0;
    std::function<void()> finish;
  };
  void Run();
  void Drop(std::map<int, Entry>::iterator it);

  const int epoll_;
  const int wake_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::map<int, Entry> entries_; // by socket
  std::thread thread_;
};
