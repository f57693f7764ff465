/*
 * Decides whether a device about to be stored clashes with one in DevMng: by name, by a recording
 * folder its name would take over, or by being the same camera at the same place.
 * CheckDeviceIdentity reads the stored rows afresh and hands them with a resolver to
 * JudgeDeviceIdentity, which stops at the first clash. The judging functions reach the resolver's
 * services only through that argument. The verdict then feeds the text functions at the end. State
 * kept between calls is the table of resolved hosts, which a mutex guards.
 */
#include "devadmin/DeviceIdentityCheck.h"

#include "devadmin/DeviceFormRules.h"
#include "device/DeviceTypes.h"
#include "device/tree/TreeNodeOps.h"
#include "events/RecordServices.h"
#include "foundation/DbHelpers.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "platform/Format.h"
#include "widgets/MyMessageBox.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <chrono>
#include <mutex>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

constexpr int kNameTakenText = 13620;
constexpr int kCameraTakenText = 13621;
constexpr int kNameTakenUnseenText = 14102;
constexpr int kCameraTakenUnseenText = 14103;

bool IsP2PType(int type) { return type == DEVTYPE_TUTKP2P || type == DEVTYPE_LTP2P; }

// The host and the port that an address names itself: "scheme://HOST[:PORT]/path", "HOST:PORT"
// or a bare host; port 0 when none is given.
void SplitAddress(const QString& address, QString* host, int* port) {
  QString rest = address.trimmed();
  if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
    rest = rest.mid(scheme + 3);
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0)
      rest.truncate(slash);
  }
  *port = 0;
  // A single colon is required, so an IPv6 text such as "fe80::1" stays whole instead of losing
  // its last group as a port.
  if (const qsizetype colon = rest.indexOf(u':'); colon >= 0 && colon == rest.lastIndexOf(u':')) {
    bool ok = false;
    const int given = rest.mid(colon + 1).toInt(&ok);
    // A port outside 1 to 65535 is not taken: the text behind the colon then stays part of the
    // host, and the port stays 0.
    if (ok && given > 0 && given <= 65535) {
      *port = given;
      rest.truncate(colon);
    }
  }
  *host = rest.toLower();
}

// Serves as a test too: the result is empty unless the host is a complete dotted IPv4 text.
QString DottedOf(const QString& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  return QString::fromLatin1(inet_ntop(AF_INET, &address, text, sizeof text));
}

// A search lists many rows and each asks for the stored hosts: a name is asked of the resolver once
// a minute at most.
QString ResolveWithSystem(const QString& host);

QString ResolveRemembered(const QString& host) {
  struct ANSWER {
    QString dotted;
    std::chrono::steady_clock::time_point at;
  };
  static std::mutex lock;
  static QHash<QString, ANSWER> answers;
  const auto now = std::chrono::steady_clock::now();
  {
    // The lock is held for the table alone, not for the resolver call below, which can block for
    // long. Two threads may therefore ask for one host at the same time; the later answer replaces
    // the earlier.
    std::lock_guard guard(lock);
    const auto known = answers.constFind(host);
    if (known != answers.constEnd() && now - known->at < std::chrono::minutes(1))
      return known->dotted;
  }
  const QString dotted = ResolveWithSystem(host);
  std::lock_guard guard(lock);
  // A failed look-up is remembered as an empty text, so an unknown host is not asked again within
  // the minute either. The minute counts from before the look-up.
  answers.insert(host, {dotted, now});
  return dotted;
}

QString ResolveWithSystem(const QString& host) {
  addrinfo hints{};
  // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.isEmpty() || getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0)
    return {};
  QString dotted;
  if (found && found->ai_addr)
    dotted = DottedOf(QString::fromLatin1(
        inet_ntoa(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr)));
  freeaddrinfo(found);
  return dotted;
}

// Where one device is reached: its host and the port that names it there.
struct PLACE {
  QString host;
  int port = 0;
};

// One judgement's look-ups; each host is resolved once.
class Places {
public:
  explicit Places(const IDENTITY_RESOLVER& resolver) : m_resolver(resolver) {}

  QString Host(const DEVICE_IDENTITY& device) {
    QString host;
    int given = 0;
    SplitAddress(device.address, &host, &given);
    // Ids are compared in upper case and hosts in lower case; the two do not meet, since
    // JudgeCamera compares places only between devices of the same type.
    if (IsP2PType(device.type))
      return device.address.trimmed().toUpper(); // an id, not a host
    if (const QString dotted = DottedOf(host); !dotted.isEmpty())
      return dotted;
    const auto cached = m_hosts.constFind(host);
    if (cached != m_hosts.constEnd())
      return *cached;
    const QString resolved = m_resolver.resolveHost ? m_resolver.resolveHost(host) : QString();
    // A host that does not resolve stands for itself, so two rows with the same unresolved name
    // still match. The result is cached in either case.
    return *m_hosts.insert(host, resolved.isEmpty() ? host : resolved);
  }

private:
  // Held by reference: the resolver must outlive this object.
  const IDENTITY_RESOLVER& m_resolver;
  QHash<QString, QString> m_hosts;
};

// The ports that name the device at its host, from its row alone: the one its address names, else
// its data port; an ONVIF camera is named by both its web port (in its service address) and its
// data port. A P2P id needs none.
QList<int> PortsOf(const DEVICE_IDENTITY& device) {
  // The shared 0 makes ShareAPort true for two P2P devices, so their ids alone decide.
  if (IsP2PType(device.type))
    return {0};
  QString ignored;
  int given = 0;
  SplitAddress(device.address, &ignored, &given);
  // The address's own port wins: "cam7.example.com:9000" with data port 8000 gives 9000.
  if (device.type != DEVTYPE_ONVIF)
    return {given ? given : device.port};
  QList<int> ports;
  for (const int port : {given, device.port, device.webPort})
    if (port > 0 && !ports.contains(port))
      ports << port;
  return ports;
}

bool ShareAPort(const QList<int>& a, const QList<int>& b) {
  return std::any_of(a.begin(), a.end(), [&b](int port) { return b.contains(port); });
}

bool SameTextPlace(const DEVICE_IDENTITY& a, const DEVICE_IDENTITY& b) {
  return a.address.trimmed().compare(b.address.trimmed(), Qt::CaseInsensitive) == 0 &&
         a.port == b.port;
}

// A name whose folder holds files, unless the folder is the device's own already.
IDENTITY_VERDICT JudgeFolder(const DEVICE_IDENTITY& candidate,
                             const std::vector<DEVICE_IDENTITY>& stored,
                             const IDENTITY_RESOLVER& resolver) {
  const QString folder = DeviceFolderName(candidate.name);
  if (folder.isEmpty() || !resolver.heldFolder)
    return {};
  // A device that keeps its folder may find its own recordings there. A new device (devId 0) has
  // no folder yet, so for it heldFolder is asked.
  const bool own =
      candidate.devId != 0 &&
      std::any_of(stored.begin(), stored.end(), [&](const DEVICE_IDENTITY& other) {
        return other.devId == candidate.devId && DeviceFolderName(other.name) == folder;
      });
  if (own)
    return {};
  IDENTITY_VERDICT verdict;
  verdict.folder = resolver.heldFolder(candidate);
  if (!verdict.folder.isEmpty())
    verdict.clash = IdentityClash::Folder;
  return verdict;
}

} // namespace

IDENTITY_RESOLVER DefaultIdentityResolver() {
  IDENTITY_RESOLVER resolver;
  resolver.resolveHost = ResolveRemembered;
  resolver.heldFolder = [](const DEVICE_IDENTITY& candidate) {
    return OccupiedDeviceFolder(candidate.name, candidate.address, candidate.port);
  };
  return resolver;
}

IDENTITY_VERDICT JudgeDeviceName(const DEVICE_IDENTITY& candidate,
                                 const std::vector<DEVICE_IDENTITY>& stored) {
  // An empty name is no clash here; refusing it is left to the form's own tests.
  if (candidate.name.trimmed().isEmpty())
    return {};
  // The folder name as a person reads it, and as a disk that ignores letter case stores it.
  const auto key = [](const QString& name) { return NameKey(DeviceFolderName(name)); };
  const QString folder = key(candidate.name);
  // A devId of 0 marks a device not yet stored, which is compared with all rows; an edited one
  // skips its own row, or it would clash with itself.
  for (const DEVICE_IDENTITY& other : stored)
    if ((candidate.devId == 0 || other.devId != candidate.devId) && key(other.name) == folder)
      return {IdentityClash::Name, other, {}};
  return {};
}

IDENTITY_VERDICT JudgeCamera(const DEVICE_IDENTITY& candidate,
                             const std::vector<DEVICE_IDENTITY>& stored,
                             const IDENTITY_RESOLVER& resolver) {
  Places places(resolver);
  QString host;
  const QList<int> ports = PortsOf(candidate);
  for (const DEVICE_IDENTITY& other : stored) {
    if (candidate.devId != 0 && other.devId == candidate.devId)
      continue;
    // Across types the port rules differ and a P2P id is no host, so only the same address text,
    // letter case aside, with the same data port counts as one camera.
    if (other.type != candidate.type) {
      if (SameTextPlace(candidate, other))
        return {IdentityClash::Camera, other, {}};
      continue;
    }
    // Null means not looked up yet: the candidate's host is resolved once a stored device of its
    // type turns up, and not at all without one.
    if (host.isNull())
      host = places.Host(candidate);
    if (places.Host(other) == host && ShareAPort(PortsOf(other), ports))
      return {IdentityClash::Camera, other, {}};
  }
  return {};
}

IDENTITY_VERDICT JudgeDeviceIdentity(const DEVICE_IDENTITY& candidate,
                                     const std::vector<DEVICE_IDENTITY>& stored,
                                     const IDENTITY_RESOLVER& resolver) {
  // The name test needs nothing but the rows, so it comes first; the camera test, which may wait
  // for hosts to be resolved, comes last.
  if (IDENTITY_VERDICT name = JudgeDeviceName(candidate, stored))
    return name;
  if (IDENTITY_VERDICT folder = JudgeFolder(candidate, stored, resolver))
    return folder;
  return JudgeCamera(candidate, stored, resolver);
}

std::vector<DEVICE_IDENTITY> StoredDeviceIdentities() {
  // The values below fill DEVICE_IDENTITY by position and must keep its order. No web port is
  // read, so a stored ONVIF camera is known by its address's port and its data port.
  std::vector<DEVICE_IDENTITY> devices;
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT DevID, ServerName, nType, DevIP, DevPort FROM [DevMng]"));
       !rs.IsEOF(); rs.MoveNext())
    devices.push_back({VariantToInt(rs.Field(QStringLiteral("DevID"))),
                       VariantToString(rs.Field(QStringLiteral("ServerName"))),
                       VariantToInt(rs.Field(QStringLiteral("nType"))),
                       VariantToString(rs.Field(QStringLiteral("DevIP"))),
                       VariantToInt(rs.Field(QStringLiteral("DevPort")))});
  return devices;
}

IDENTITY_VERDICT CheckDeviceIdentity(const DEVICE_IDENTITY& candidate) {
  return JudgeDeviceIdentity(candidate, StoredDeviceIdentities(), DefaultIdentityResolver());
}

IDENTITY_VERDICT FoundCameraHolder(int type, const QString& address, int webPort, int dataPort) {
  // The struct takes the data port before the web port, the reverse of this function's parameters.
  // The devId of 0 compares the found camera with all stored rows, and its name is not judged.
  return JudgeCamera({0, QString(), type, address, dataPort, webPort}, StoredDeviceIdentities(),
                     DefaultIdentityResolver());
}

QString IdentityHolderText(const DEVICE_IDENTITY& holder) {
  return FormatText(u"%s (%s_%d)", holder.name, holder.address, holder.port);
}

QString IdentityHolderSentence(const IDENTITY_VERDICT& verdict) {
  if (!verdict)
    return {};
  // Handled before the holder is looked at: JudgeFolder fills the folder name and leaves the
  // holder unset.
  if (verdict.clash == IdentityClash::Folder)
    return FormatText(GetLanText(kFolderHeldText), verdict.folder);
  const bool name = verdict.clash != IdentityClash::Camera;
  // A holder that the user is not shown is reported without its name or address.
  if (!IsDeviceIdShownToUser(UINT(verdict.holder.devId)))
    return GetLanText(name ? kNameTakenUnseenText : kCameraTakenUnseenText);
  return FormatText(GetLanText(name ? kNameTakenText : kCameraTakenText),
                    IdentityHolderText(verdict.holder));
}

QString IdentityRefusalText(const IDENTITY_VERDICT& verdict) {
  if (!verdict)
    return {};
  // A folder clash shares text 10812 with a name clash. The text and caption pairs here (10820
  // with 10122, 10812 with 10292) are those ValidateForm uses, so a change belongs in both.
  return GetLanText(verdict.clash == IdentityClash::Camera ? 10820 : 10812) + u'\n' +
         IdentityHolderSentence(verdict);
}

void ShowIdentityRefusal(const IDENTITY_VERDICT& verdict) {
  // Without a clash nothing is shown, so a caller may pass on a verdict untested.
  if (verdict)
    MyMessageBox::Show(IdentityRefusalText(verdict),
                       GetLanText(verdict.clash == IdentityClash::Camera ? 10122 : 10292), 0);
}
