#pragma once
// The device-information look-up of the maker's platform: what it knows of a device named by a
// domain ("cam7.example.com": the device "cam7" of the service at "<prefix>.example.com").
// The service host's first label is a setting; without it no look-up is sent.

#include "device/HostClassifier.h"
#include "foundation/HttpPost.h"

#include <QByteArray>

inline constexpr const char* kDeviceInfoPrefixKey = "Platform/DeviceInfoPrefix";
// The service's port (80 unless set).
inline constexpr const char* kDeviceInfoPortKey = "Platform/DeviceInfoPort";

struct DeviceDomainInfo {
  char Text[64];   // the attribute DeviceInfo of the element DeviceInfo
  char Status[16]; // "domainnotexist" when the service does not know the domain
  int P2PSupport;  // 1 when p2psupport reads "support"
  char P2PID[64];
  int P2PType;
  char IP[64];
  int WebPort;
  int DataPort;
  char DeviceSN[64];
};

// 1 when the service answers with status 200 and its XML declaration (the reply filled as far as
// its elements come in their order; a body without DeviceInfo leaves it); 0 otherwise, the reply
// as the caller left it. A host without a dot sends nothing. Replies are cut to 1023 bytes and
// texts to their fields; the exchange has the deadlines given.
int GetDeviceInfoByDomain(const char* host, DeviceDomainInfo* reply,
                          const HttpDeadlines& deadlines = {});
// Reads the element DeviceInfo of a reply body; false when it has none. The status
// "domainnotexist" ends the reading.
bool ParseDeviceInfoReply(const QByteArray& body, DeviceDomainInfo* reply);
// The look-up in the form the device loader asks for (HOST_SERVICES::DeviceInfo).
int LookUpDomainDevice(const QString& host, DOMAIN_DEVICE_INFO* out);
