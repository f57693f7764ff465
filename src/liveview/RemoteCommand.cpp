#include "liveview/RemoteCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMarker[] = "REMOTE_CTRL_CMD_";

// atoi's reading, without its overflow.
int NumberAt(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// How many links one path may pass through; more is taken for a loop.
constexpr int kMaxLinks = 40;

// The absolute path with every symbolic link on it followed, whether its target exists or not: a
// link is judged by where it points, for writing through it creates that target. Empty for a
// loop of links.
QString Resolved(const QString& path) {
  QStringList pending = path.split(u'/', Qt::SkipEmptyParts);
  QString done; // the part resolved so far; empty for the root
  int links = 0;
  while (!pending.isEmpty()) {
    const QString part = pending.takeFirst();
    if (part == u".")
      continue;
    if (part == u"..") {
      done.truncate(std::max<qsizetype>(0, done.lastIndexOf(u'/')));
      continue;
    }
    const QString next = done + u'/' + part;
    const QFileInfo info(next);
    if (!info.isSymLink()) {
      done = next;
      continue;
    }
    if (++links > kMaxLinks)
      return {};
    const QString target = info.symLinkTarget();
    if (target.isEmpty())
      return {};
    pending = target.split(u'/', Qt::SkipEmptyParts) + pending;
    done.clear(); // the target is absolute
  }
  return done.isEmpty() ? QStringLiteral("/") : done;
}

} // namespace

std::optional<REMOTE_COMMAND> ParseRemoteDatagram(const QByteArray& datagram) {
  const QByteArray bytes = datagram.left(kRemoteDatagramMax);
  if (!bytes.contains(kMarker))
    return std::nullopt;
  // The fields are read at fixed offsets of a zeroed buffer, whatever the datagram's length.
  char buffer[kRemoteDatagramMax + 1] = {};
  std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
  REMOTE_COMMAND command;
  command.window = NumberAt(buffer + 16);
  command.command = NumberAt(buffer + 19);
  const char* path = buffer + 22;
  command.path = QByteArray(path, qsizetype(strnlen(path, kRemoteDatagramMax - 22)));
  return command;
}

QByteArray FormatRemoteReply(const REMOTE_COMMAND& command, bool succeeded) {
  char head[32];
  std::snprintf(head, sizeof head, "%02d@%02d@", command.window, command.command);
  return QByteArray(head) + command.path + (succeeded ? "@1\n" : "@0\n");
}

QString RemotePathBelowRoots(const QByteArray& path, const QStringList& roots) {
  QString local = QString::fromUtf8(path);
  local.replace(u'\\', u'/');
  if (local.isEmpty() || !QDir::isAbsolutePath(local) || local.endsWith(u'/') ||
      local.split(u'/').contains(QStringLiteral("..")) ||
      local.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]"))))
    return {};
  const QString cleaned = QDir::cleanPath(local);
  const QString resolved = Resolved(cleaned);
  for (const QString& root : roots) {
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
      continue;
    const QString base = Resolved(QDir::cleanPath(root));
    if (!resolved.isEmpty() && !base.isEmpty() && resolved.startsWith(base + u'/') &&
        resolved.size() > base.size() + 1)
      return cleaned;
  }
  return {};
}

RemoteAllowList::RemoteAllowList(const QString& text) {
  const QStringList entries =
      text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
  m_own = entries.isEmpty();
  for (const QString& entry : entries) {
    if (entry == u"*") {
      m_any = true;
      continue;
    }
    QHostAddress address;
    if (address.setAddress(entry) && address.protocol() == QAbstractSocket::IPv4Protocol)
      m_addresses << address.toIPv4Address();
  }
}

bool RemoteAllowList::Allows(std::uint32_t address) const {
  if (m_any || m_addresses.contains(address))
    return true;
  if (!m_own)
    return false;
  if ((address >> 24) == 127)
    return true; // all of 127.0.0.0/8 is this machine
  const QList<QHostAddress> own = QNetworkInterface::allAddresses();
  return std::any_of(own.begin(), own.end(), [address](const QHostAddress& a) {
    return a.protocol() == QAbstractSocket::IPv4Protocol && a.toIPv4Address() == address;
  });
}

RemoteRateLimit::RemoteRateLimit(int perSecond)
    : m_capacity(std::max(1, perSecond)), m_tokens(m_capacity) {}

bool RemoteRateLimit::Take(std::int64_t nowMs) {
  if (m_lastMs >= 0 && nowMs > m_lastMs)
    m_tokens = std::min(m_capacity, m_tokens + double(nowMs - m_lastMs) * m_capacity / 1000.0);
  m_lastMs = std::max(m_lastMs, nowMs);
  if (m_tokens < 1.0)
    return false;
  m_tokens -= 1.0;
  return true;
}
