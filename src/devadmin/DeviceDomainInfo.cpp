#include "devadmin/DeviceDomainInfo.h"

#include "foundation/XmlDocument.h"
#include "platform/SettingsStore.h"

#include <cstring>
#include <map>

namespace {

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
  DeviceDomainInfo info = *reply;
  CopyText(info.Text, xml.GetElementText());
  std::map<QString, QString> fields;
  if (xml.EnterElement())
    while (xml.FindElement())
      fields.emplace(xml.GetNodeName(), xml.GetElementText());
  const auto text = [&fields](const char* name) {
    const auto found = fields.find(QString::fromLatin1(name));
    return found == fields.end() ? QString() : found->second;
  };
  CopyText(info.Status, text("status"));
  info.P2PSupport = text("p2psupport") == "support" ? 1 : 0;
  CopyText(info.P2PID, text("p2pid"));
  info.P2PType = text("p2ptype").toInt();
  CopyText(info.IP, text("ip"));
  info.WebPort = text("webport").toInt();
  info.DataPort = text("dataport").toInt();
  CopyText(info.DeviceSN, text("deviceSN"));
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
  if (dot <= 0 || prefix.isEmpty())
    return 0;
  const QByteArray serviceHost = prefix + domain.mid(dot);
  char body[kHttpPostBufferSize] = {};
  const QByteArray form = "name=" + FormUrlEncode(domain.left(dot));
  std::memcpy(body, form.constData(), size_t(std::min<qsizetype>(form.size(), sizeof body - 1)));
  char header[kHttpPostBufferSize] = {};
  char answer[kHttpPostBufferSize] = {};
  if (!HttpPost(body, serviceHost.constData(), "/getdevinfo.aspx", header, answer, deadlines))
    return 0;
  if (!QByteArray(header).startsWith("HTTP/1.1 200 OK") ||
      !QByteArray(answer).contains("<?xml version=\"1.0\" ?>"))
    return 0;
  return ParseDeviceInfoReply(answer, reply) ? 1 : 0;
}

int LookUpDomainDevice(const QString& host, DOMAIN_DEVICE_INFO* out) {
  DeviceDomainInfo reply{};
  if (!out || GetDeviceInfoByDomain(host.toUtf8().constData(), &reply) != 1)
    return 0;
  out->P2PSupport = reply.P2PSupport;
  out->P2PID = QString::fromUtf8(reply.P2PID);
  out->IP = QString::fromUtf8(reply.IP);
  return 1;
}
