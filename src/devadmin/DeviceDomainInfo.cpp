/*
 * Asks an HTTP service which device stands behind a domain name and parses its XML reply.
 * GetDeviceInfoByDomain derives the service host from the settings and the domain, posts the first
 * label and passes the answer to ParseDeviceInfoReply; LookUpDomainDevice wraps this for callers
 * that want QString fields. A return of 1 means that an acceptable reply arrived, not that the
 * domain is known, which the Status field tells.
 */
#include "devadmin/DeviceDomainInfo.h"

#include "foundation/XmlDocument.h"
#include "platform/SettingsStore.h"

#include <cstring>
#include <vector>

namespace {

// Keeps at most N - 1 bytes of UTF-8, not characters, and clears the field first, so the text
// always ends in a zero.
template <size_t N> void CopyText(char (&field)[N], const QString& text) {
  const QByteArray bytes = text.toUtf8().left(int(N) - 1);
  std::memset(field, 0, N);
  std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// The host after an optional "http://" (any case).
QByteArray WithoutScheme(QByteArray host) {
  const int colon = host.indexOf(':');
  if (colon > 0 && host.left(colon).toLower().startsWith("http") && host.mid(colon, 3) == "://")
    host = host.mid(colon + 3);
  return host;
}

} // namespace

bool ParseDeviceInfoReply(const QByteArray& body, DeviceDomainInfo* reply) {
  CXmlDocument xml;
  if (!xml.ParseText(QString::fromUtf8(body)) || !xml.FindElement("DeviceInfo"))
    return false;
  // Works on a copy of the caller's record, so a field whose element is missing keeps its earlier
  // value.
  DeviceDomainInfo info = *reply;
  CopyText(info.Text, xml.GetAttribute(QStringLiteral("DeviceInfo")));
  std::vector<std::pair<QString, QString>> children;
  if (xml.EnterElement())
    while (xml.FindElement())
      children.emplace_back(xml.GetNodeName(), xml.GetElementText());
  // Each element is looked for after the one found last; one out of order stays unread.
  size_t next = 0;
  // With the children ip, dataport, webport, the search for webport moves next to 3, so dataport
  // is no longer found. A name that is not found leaves next where it was.
  const auto take = [&](const char* name, auto&& store) {
    for (size_t i = next; i < children.size(); ++i)
      if (children[i].first == QLatin1String(name)) {
        store(children[i].second);
        next = i + 1;
        return;
      }
  };
  bool unknown = false;
  take("status", [&](const QString& t) {
    CopyText(info.Status, t);
    unknown = t == QLatin1String("domainnotexist");
  });
  if (!unknown) {
    take("ip", [&](const QString& t) { CopyText(info.IP, t); });
    take("webport", [&](const QString& t) { info.WebPort = t.toInt(); });
    take("dataport", [&](const QString& t) { info.DataPort = t.toInt(); });
    take("deviceSN", [&](const QString& t) { CopyText(info.DeviceSN, t); });
    take("p2psupport", [&](const QString& t) { info.P2PSupport = t == "support" ? 1 : 0; });
    take("p2ptype", [&](const QString& t) { info.P2PType = t.toInt(); });
    take("p2pid", [&](const QString& t) { CopyText(info.P2PID, t); });
  }
  *reply = info;
  return true;
}

int GetDeviceInfoByDomain(const char* host, DeviceDomainInfo* reply,
                          const HttpDeadlines& deadlines) {
  if (!host || !reply)
    return 0;
  const QByteArray domain = WithoutScheme(host);
  const int dot = domain.indexOf('.');
  const QByteArray prefix = SettingsStore::value(kDeviceInfoPrefixKey).toByteArray();
  // A name without a dot, or with nothing before it, has no first label to send, so no request is
  // made.
  if (dot <= 0 || prefix.isEmpty())
    return 0;
  const int port = SettingsStore::value(kDeviceInfoPortKey, 80).toInt();
  const QByteArray serviceHost = "http://" + prefix + domain.mid(dot) +
                                 (port != 80 ? ":" + QByteArray::number(port) : QByteArray());
  char body[kHttpPostBufferSize] = {};
  const QByteArray form = "name=" + FormUrlEncode(domain.left(dot));
  // Copying at most one byte less than the buffer keeps the final zero.
  std::memcpy(body, form.constData(), size_t(std::min<qsizetype>(form.size(), sizeof body - 1)));
  char header[kHttpPostBufferSize] = {};
  char answer[kHttpPostBufferSize] = {};
  if (!HttpPost(body, serviceHost.constData(), "/getdevinfo.aspx", header, answer, deadlines))
    return 0;
  if (!QByteArray(header).contains("HTTP/1.1 200 OK") ||
      !QByteArray(answer).contains("<?xml version=\"1.0\" ?>"))
    return 0;
  // An answer without the element leaves the record as it was.
  ParseDeviceInfoReply(answer, reply);
  return 1;
}

int LookUpDomainDevice(const QString& host, DOMAIN_DEVICE_INFO* out) {
  DeviceDomainInfo reply{};
  // *out is left unchanged when the look-up fails.
  if (!out || GetDeviceInfoByDomain(host.toUtf8().constData(), &reply) != 1)
    return 0;
  out->P2PSupport = reply.P2PSupport;
  out->P2PID = QString::fromUtf8(reply.P2PID);
  out->IP = QString::fromUtf8(reply.IP);
  return 1;
}
