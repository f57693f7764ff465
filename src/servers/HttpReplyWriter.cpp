/*
 * Sends the unsent rest of replies from one thread that waits in epoll, so no send blocks. Add
 * stores a reply under its socket, Run sends more when that socket takes bytes again, and Drop
 * removes the entry and calls its finish. The mutex guards the entries and the stop flag and is
 * held while finish runs, so a finish must not call Add or Stop.
 */
#include "servers/HttpReplyWriter.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// True covers both everything sent and a full socket, told apart by *sent: when 4 of 10 bytes go
// before EAGAIN, it returns true with *sent at 4.
bool HttpSendSome(int fd, const QByteArray& bytes, qsizetype* sent) {
  while (*sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + *sent, std::size_t(bytes.size() - *sent),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      *sent += n;
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

HttpReplyWriter::HttpReplyWriter()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  thread_ = std::thread([this] { Run(); });
}

HttpReplyWriter::~HttpReplyWriter() {
  Stop();
  ::close(epoll_);
  ::close(wake_);
}

void HttpReplyWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    stopping_ = true;
  }
  // Ends the epoll wait, which has no time-out; the lock is released by now because Run needs it
  // to see the flag before the join can return.
  const std::uint64_t one = 1;
  (void)::write(wake_, &one, sizeof one);
  thread_.join();
  std::lock_guard lock(mutex_);
  while (!entries_.empty())
    Drop(entries_.begin());
}

void HttpReplyWriter::Add(int fd, QByteArray bytes, qsizetype sent, std::function<void()> finish) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    finish();
    return;
  }
  entries_[fd] = {std::move(bytes), sent, std::move(finish)};
  epoll_event event{};
  event.events = EPOLLOUT;
  event.data.fd = fd;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

void HttpReplyWriter::Drop(std::map<int, Entry>::iterator it) {
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
  // Moved out first, since erasing the entry destroys it.
  const std::function<void()> finish = std::move(it->second.finish);
  entries_.erase(it);
  finish();
}

void HttpReplyWriter::Run() {
  epoll_event events[64];
  for (;;) {
    const int n = ::epoll_wait(epoll_, events, 64, -1);
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    for (int i = 0; i < n; ++i) {
      const auto it = entries_.find(events[i].data.fd);
      if (it == entries_.end())
        continue;
      Entry& entry = it->second;
      if (!HttpSendSome(it->first, entry.bytes, &entry.sent) || entry.sent == entry.bytes.size())
        Drop(it);
    }
  }
}
