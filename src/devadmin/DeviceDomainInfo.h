#pragma once
// The device-information look-up of the maker's platform: what it knows of a device named by a
// domain ("cam7.example.com": the device "cam7" of the service at "<prefix>.example.com").
// The service host's first label is a setting; without it no look-up is sent.

#include "device/HostClassifier.h"
#include "foundation/HttpPost.h"

#include <QByteArray>

inline constexpr const char* kDeviceInfoPrefixKey = "Platform/DeviceInfoPrefix";

struct DeviceDomainInfo {
  char Text[64];   // the first text of the element DeviceInfo
  char Status[16]; // "domainnotexist" when the service does not know the domain
  int P2PSupport;  // 1 when p2psupport reads "support"
  char P2PID[64];
  int P2PType;
  char IP[64];
  int WebPort;
  int DataPort;
  char DeviceSN[64];
};

// 1 with the reply filled when the service answers with its XML; 0 otherwise, the reply as the
// caller left it. A host without a dot sends nothing.
int GetDeviceInfoByDomain(const char* host, DeviceDomainInfo* reply,
                          const HttpDeadlines& deadlines = {});
// Reads the element DeviceInfo of a reply body; false when it has none.
bool ParseDeviceInfoReply(const QByteArray& body, DeviceDomainInfo* reply);
// The look-up in the form the device loader asks for (HOST_SERVICES::DeviceInfo).
int LookUpDomainDevice(const QString& host, DOMAIN_DEVICE_INFO* out);
