#pragma once
// A name server on loopback that takes every question and answers none. While the object lives,
// the program's name look-ups ask it instead of the system's.

#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentNameServer {
public:
  SilentNameServer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    UseNameServer(address.sin_addr.s_addr, ntohs(address.sin_port));
  }
  ~SilentNameServer() {
    UseNameServer(0, 0);
    ::close(fd_);
  }
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  // True once a question has arrived, within timeoutMs.
  bool Asked(int timeoutMs) const { return WaitReadable(fd_, timeoutMs) == 1; }

private:
  int fd_;
};
