#pragma once
// An HTTP peer on 127.0.0.1 for the client tests. Each Serve() takes one connection: it records
// the request (its header and the body its Content-Length announces) and answers with the
// scripted bytes and closes, or stays silent with the connection open until the server goes.
// Every wait of its own is bounded, so a failing client cannot hang a test.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class LoopbackHttpServer {
public:
  explicit LoopbackHttpServer(int backlog = 8) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, backlog);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
    ::close(listener_);
  }

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Listener() const { return listener_; }
  int Connections() const { return connections_; }

  // Answers the next connection with reply, or holds it silently when silent is set.
  void Serve(QByteArray reply, bool silent = false) {
    if (thread_.joinable())
      thread_.join();
    {
      std::lock_guard lock(mutex_);
      requestDone_ = false;
      request_.clear();
    }
    thread_ = std::thread([this, reply = std::move(reply), silent] { serveOne(reply, silent); });
  }

  // The request of the last connection, once it has been read.
  QByteArray Request() {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(10), [this] { return requestDone_ || stop_; });
    return request_;
  }

private:
  void serveOne(const QByteArray& reply, bool silent) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1)
      return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0)
      return;
    ++connections_;
    const QByteArray request = readRequest(fd);
    {
      std::lock_guard lock(mutex_);
      request_ = request;
      requestDone_ = true;
    }
    wake_.notify_all();
    if (silent) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stop_; });
    } else {
      for (qsizetype sent = 0; sent < reply.size();) {
        const ssize_t n =
            ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
          break;
        sent += n;
      }
    }
    ::close(fd);
  }

  static QByteArray readRequest(int fd) {
    QByteArray bytes;
    qsizetype wanted = -1;
    char block[4096];
    while (wanted < 0 || bytes.size() < wanted) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1)
        break;
      const ssize_t n = ::recv(fd, block, sizeof block, 0);
      if (n <= 0)
        break;
      bytes.append(block, n);
      const qsizetype end = bytes.indexOf("\r\n\r\n");
      if (wanted < 0 && end >= 0) {
        const qsizetype label = bytes.left(end).indexOf("Content-Length: ");
        wanted =
            end + 4 + (label >= 0 ? bytes.mid(label + 16, end - label).split('\r')[0].toInt() : 0);
      }
    }
    return bytes;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool requestDone_ = false;
  QByteArray request_;
  std::atomic<int> connections_{0};
};
