#pragma once
// Requests to an HTTP port through a raw socket, so every byte of a reply (and a second reply)
// shows; from a loopback source address of the caller's choice.

#include "support/TestTime.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A connection to the port that has sent the bytes; -1 when it could not. A source address, when
// given, is the loopback address the request comes from; a receive buffer size, when given, keeps
// the server's writes waiting on the caller's reads.
inline int OpenAndSend(int port, const QByteArray& bytes, const char* address = "127.0.0.1",
                       const char* source = nullptr, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(quint16(port));
  ::inet_pton(AF_INET, address, &to.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes (or goes quiet for 20 s, scaled to this run: a long
// reply is built before its first byte); closes the connection.
inline QByteArray ReadToEnd(int fd) {
  QByteArray reply;
  char buffer[65536];
  pollfd p{fd, POLLIN, 0};
  while (fd >= 0 && ::poll(&p, 1, Scaled(20000)) > 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    reply.append(buffer, n);
  }
  if (fd >= 0)
    ::close(fd);
  return reply;
}

// The whole reply to the bytes sent, read until the server closes; "" when nothing connects.
inline QByteArray RawExchange(int port, const QByteArray& bytes, const char* address = "127.0.0.1",
                              const char* source = nullptr) {
  return ReadToEnd(OpenAndSend(port, bytes, address, source));
}
