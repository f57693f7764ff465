/*
 * Opens an IPv4 ICMP socket of the first kind that works and sends and receives single datagrams
 * on it. Open settles the descriptor, the kind and the echo identifier together, and callers
 * should read the identifier back afterwards, because a datagram socket may end up with another
 * than they asked for. The object owns the descriptor until Close.
 */
#include "platform/IcmpSocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool IcmpSocket::Open(std::initializer_list<IcmpSocketKind> order, WORD identifier) {
  Close();
  for (const IcmpSocketKind kind : order) {
    if (kind == IcmpSocketKind::Datagram
            ? openDatagram(identifier)
            : (fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) >= 0) {
      kind_ = kind;
      // A raw socket binds nothing, so the wanted identifier is just remembered; openDatagram has
      // already stored its own.
      if (kind == IcmpSocketKind::Raw)
        identifier_ = identifier;
      return true;
    }
  }
  return false;
}

bool IcmpSocket::openDatagram(WORD identifier) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd_ < 0)
    return false;
  // The socket's port is the echo identifier; its bytes go out as they stand in sin_port.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = identifier;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // Port 0 lets the system choose a free identifier, which getsockname then reads back.
    local.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      // Close may change errno, and the caller is to see why bind failed.
      const int error = errno;
      Close();
      errno = error;
      return false;
    }
  }
  socklen_t size = sizeof local;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
  identifier_ = local.sin_port;
  return true;
}

void IcmpSocket::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

bool IcmpSocket::SendTo(std::uint32_t address, const BYTE* packet, int size) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  return ::sendto(fd_, packet, size_t(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == size;
}

// The sender is stored only on success, and from may be null.
int IcmpSocket::ReceiveFrom(BYTE* buffer, int size, std::uint32_t* from) {
  sockaddr_in peer{};
  socklen_t peerSize = sizeof peer;
  const ssize_t n =
      ::recvfrom(fd_, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
  if (n >= 0 && from)
    *from = peer.sin_addr.s_addr;
  return n < 0 ? -1 : int(n);
}
