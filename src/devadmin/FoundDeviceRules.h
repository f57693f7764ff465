#pragma once
// The decisions of the LAN search and back-connect pages that do not need a widget: the texts of
// a result row, what a found device is stored as (type, generated name, factory login), which
// type the device form shows a clicked row as, the host that a removed device's address marks,
// and the back-connect record a calling device sends.
//
// Factory logins come from DeviceLoginDefaults (settings with the devices' own defaults).

#include "devadmin/SearchDeviceInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The columns of both pages' result lists.
enum FoundColumn {
  kFoundNumber = 0,
  kFoundKind,
  kFoundName,
  kFoundIp,
  kFoundHttpPort,
  kFoundDataPort,
  kFoundMac,
  kFoundChannels,
  kFoundColumnCount
};

// The eight texts of a search result row: number, kind label, name (at most 63 characters), IP (at
// most 29), HTTP port, data port, MAC, channel count (0 shown as 1).
QStringList FoundRowTexts(const SearchDeviceInfo& record, int rowNumber);

// What a found row becomes in DevMng.
struct FOUND_DEVICE_LOGIN {
  int type = 4;
  QString name;
  QString user;
  QString password;
  friend bool operator==(const FOUND_DEVICE_LOGIN&, const FOUND_DEVICE_LOGIN&) = default;
};
// By the kind text of a LAN search row; the first kind it contains decides (type 4 for a kind no
// factory builds: the rows are stored, no device object).
FOUND_DEVICE_LOGIN FoundDeviceLogin(const QString& kind, const QString& ip, const QString& dataPort,
                                    const QString& httpPort);
// By the kind text of a back-connect row: the own devices are type 64, the rest type 4.
FOUND_DEVICE_LOGIN BackConnectLogin(const QString& kind, const QString& ip,
                                    const QString& dataPort);

// What a device form's fields take when the operator chooses a protocol: the data port, user name
// and password that devices of the type leave the factory with. The device page's form and the
// wizard's manual add dialog both follow it.
struct TYPE_DEFAULTS {
  QString port;
  QString user;
  QString password;
  friend bool operator==(const TYPE_DEFAULTS&, const TYPE_DEFAULTS&) = default;
};
TYPE_DEFAULTS DefaultsOfType(int type);

// The type and password the device form shows a clicked search row with.
int ClickedDeviceType(const QString& kind);
QString ClickedDevicePassword(const QString& kind);

// The host that MarkSearchResult compares with the IP column: the text between "//" and the next
// ':' of a URL longer than 16 characters (empty, marking nothing, without that ':'), else the
// whole address.
QString MarkedHost(const QString& address);

// The fields of a back-connect record that the page lists.
struct BACKCONNECT_DEVICE {
  std::uint32_t kindCode = 0; // 100004: the system's own device
  QString ip;
  int httpPort = 0;
  QString name;
  MacBytes mac{};
  int channels = 0;
  int dataPort = 0;
};
inline constexpr std::uint32_t kBackConnectOwnKind = 100004;
inline constexpr int kBackConnectMinBytes = 90;
// False (out untouched) for a record shorter than the fields it must hold.
bool ParseBackConnectRecord(const QByteArray& record, BACKCONNECT_DEVICE* out);
QString MacText(const MacBytes& mac);
QStringList BackConnectRowTexts(const BACKCONNECT_DEVICE& device, int rowNumber);
