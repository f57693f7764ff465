#pragma once
// What one simulated device is: family, address, ports, login, channels, identity, streams and
// timings; and the simulator's own configuration file.
//
// ForType() gives a family's defaults (the ports, user and password the system expects of it).
// A configuration file is JSON:
//   {"controlPort": 7600, "searchPort": 7601,
//    "devices": [{"type": 64, "address": "127.0.0.2", "channels": 4, "name": "Gate"}, ...]}
// and a device on the command line is "key=value,key=value" with the same keys.

#include "adapters/DevsimProtocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

struct StreamConfig {
  int width = 352;
  int height = 288;
  int fps = 10;
};

struct DeviceConfig {
  std::uint32_t type = 64;
  QString name;
  QString address = QStringLiteral("127.0.0.1");
  int dataPort = 8200; // 0 takes a free port
  int httpPort = 80;   // 0 takes a free port, -1 serves no HTTP
  QString user;
  QString password;
  int channels = 1;
  QString mac;
  QString p2pId;
  QString domain;
  QString model;
  QString firmware = QStringLiteral("V1.0.0");
  std::uint32_t configKind = 0; // the kind word of the device block "0x20000"; 0 = no block
  StreamConfig main{704, 576, 10};
  StreamConfig sub{352, 288, 10};
  bool audio = true;
  // Audio as 16-bit samples ("pcm") or G.711 mu-law codes ("g711u").
  devsim::AudioCodec audioCodec = devsim::AudioCodec::Pcm16;
  int loginTimeoutMs = 10000; // a link must log in within this time
  int idleTimeoutMs = 30000;  // a link that sends nothing for this long is dropped
  int upgradeMs = 2000;       // firmware installation, reported in ten steps
  int rebootMs = 1000;        // links refused after an upgrade (or a network change)
  int httpDelayMs = 0;        // how long a camera command's reply is held back
  // Above 0: each stream renders and encodes this many pictures, then sends them again in turn
  // (each with its own frame mark), for loads larger than the machine could render; the pictures
  // then no longer follow the time, the PTZ position or the settings.
  int pictureCycle = 0;
  // Network settings that a network change may set; 0 derives them from the address.
  bool dhcp = false;
  std::uint32_t netmask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;

  // The defaults of a family (type code); index numbers the device for MAC, P2P id and name.
  static DeviceConfig ForType(std::uint32_t type, int index = 0);
};

struct SimulatorConfig {
  QString controlAddress = QStringLiteral("127.0.0.1");
  int controlPort = -1; // -1 none, 0 a free port
  QString searchAddress = QStringLiteral("127.0.0.1");
  int searchPort = -1;
  QList<DeviceConfig> devices;
};

// Applies the keys of a JSON object to a device (type first, for its defaults).
bool DeviceFromJson(const QJsonObject& object, int index, DeviceConfig* out, QString* error);
// "type=64,address=127.0.0.2,channels=4"
bool DeviceFromSpec(const QString& spec, int index, DeviceConfig* out, QString* error);
bool LoadSimulatorConfig(const QString& path, SimulatorConfig* out, QString* error);
bool IsKnownFamily(std::uint32_t type);
