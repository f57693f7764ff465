#pragma once
// The remote-control datagram and its reply, and the checks a command passes before it runs.
//
// Datagram: the marker "REMOTE_CTRL_CMD_" somewhere in at most 1024 bytes; the window index at
// offset 16 and the command at 19 (decimal, as atoi), the path from 22 up to a NUL or the end.
// Reply: "%02d@%02d@<path>@<1|0>\n", the path as the datagram carried it.
//
// A command writes a file, so its path must name a file below one of the roots (the snapshot
// folder, the recording folders) once backslashes are slashes and symbolic links are followed;
// a path with a ".." component never passes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

inline constexpr int kRemoteDatagramMax = 1024;
inline constexpr int kRemoteSnapshot = 81;
inline constexpr int kRemoteStartRecord = 82;
inline constexpr int kRemoteStopRecord = 83;

struct REMOTE_COMMAND {
  int window = 0;
  int command = 0;
  QByteArray path; // as received: the reply echoes these bytes
};

// None for a datagram without the marker (dropped without a reply).
std::optional<REMOTE_COMMAND> ParseRemoteDatagram(const QByteArray& datagram);
QByteArray FormatRemoteReply(const REMOTE_COMMAND& command, bool succeeded);

// The local file a path names when it lies below a root, else empty.
QString RemotePathBelowRoots(const QByteArray& path, const QStringList& roots);

// Senders the listener answers: addresses (dotted IPv4, network order not involved) separated by
// commas or spaces, or "*" for any. An empty list means this machine's own addresses.
class RemoteAllowList {
public:
  explicit RemoteAllowList(const QString& text);
  bool Allows(std::uint32_t hostOrderAddress) const;

private:
  bool m_any = false;
  bool m_own = false;
  QList<std::uint32_t> m_addresses;
};

// At most perSecond commands in any second, in bursts of up to perSecond; the rest are dropped.
class RemoteRateLimit {
public:
  explicit RemoteRateLimit(int perSecond);
  bool Take(std::int64_t nowMs);

private:
  double m_capacity;
  double m_tokens;
  std::int64_t m_lastMs = -1;
};
