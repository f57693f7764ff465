#pragma once
// The parsers of what the LAN search engines receive from the network: the own SDK's search
// packet, an ONVIF discovery answer, and the records of the A5, A6 and IP-camera searches. Every
// parser reads only the bytes it was given and only within each field; a record it refuses leaves
// its outputs untouched and says why.

#include "devadmin/SearchDeviceInfo.h"

#include <QByteArray>
#include <QList>

struct IPC_SEARCH_INFO;

// The size of the own SDK's search packet.
inline constexpr int kSearchPacketBytes = 108;

// The own SDK's search packet (at most the first 108 bytes are read): size at 0, tag 0x3404324
// at 4, IP text at 8, data and web port at 24 and 26, channels at 28, name at 30, device type at
// 64 (3700 a DVR), and, when the declared size exceeds 80, MAC at 80, DHCP byte at 88, mask,
// gateway and DNS at 96, 100 and 104. False for a wrong tag, a declared size of 0 or a packet
// too short to hold the fields before the MAC.
bool ParseSearchPacket(const QByteArray& packet, SearchDeviceInfo* record, NETWORK_MODIFY_INFO* net,
                       QString* why);

// One ONVIF discovery answer: the entry's service address is the first token of xaddrs, its name
// the value of the name scope (else the hardware scope) of scopes. False when either text is
// empty or the service address does not fit its field.
bool ParseOnvifAnswer(const QByteArray& scopes, const QByteArray& xaddrs, ONVIF_FOUND_ENTRY* entry);
// The host and port of an ONVIF service address "scheme://host[:port]/...": the host is empty
// without "//"; the port is 80 unless a valid one follows a ":".
void OnvifServiceHostPort(const QString& serviceAddress, QString* host, int* port);

// The whole 156-byte records of an A5 search; names beginning with "IPC" are left out, a leading
// "ZL_" is dropped.
QList<SearchDeviceInfo> ParseA5Records(const QByteArray& bytes);
// The whole 144-byte records of an A6 search; records without address or port are left out.
QList<SearchDeviceInfo> ParseA6Records(const QByteArray& bytes);
// An IP camera's information record.
SearchDeviceInfo ParseIpcInfo(const IPC_SEARCH_INFO& info);
