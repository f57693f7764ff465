#pragma once
// The records of the LAN search (device management's page and the wizard's): the common record
// every search engine makes of what it found (SearchDeviceInfo), the network record a found device
// can be re-addressed with (NETWORK_MODIFY_INFO, the ZELK SDK's layout) and the ONVIF discovery
// entry, and the decisions that turn a record into a row of the result list.
//
// Texts from the network are narrow (UTF-8) and already cut to their fields by the parsers; the
// ports are in host order whatever order the engine's own record used.

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

// wParam: the own SDK's search packet (at least 108 readable bytes); handled like its callback.
inline constexpr unsigned int WM_SEARCH_PACKET = 3072;

enum SearchDeviceKind : int {
  kSearchKindDvs = 0x1100,
  kSearchKindIpCamera = 0x1101,
  kSearchKindDecoder = 0x1102,
  kSearchKindVezidivu = 0x1103,
  kSearchKindDvr = 0x1104,
  kSearchKindA5 = 0x1105,
  kSearchKindOnvif = 0x1106,
  kSearchKindA3 = 0x1107,
  kSearchKindA6 = 0x1108,
};

// A channel count that keeps a record out of the list.
inline constexpr int kChannelCountNotListed = 0xCC;

using MacBytes = std::array<std::uint8_t, 6>;

struct SearchDeviceInfo {
  int kind = 0;
  MacBytes mac{};  // the kinds that report six bytes
  QString macText; // A3 and A6 report the MAC as text
  QString ip;
  QString name;
  std::uint32_t webPort = 0;
  std::uint32_t dataPort = 0;
  int channels = 0;
};

// The 76-byte network record of the ZELK SDK (ZELK_ModifyNewWork). Addresses are in network
// order (first octet first in memory), ports in host order.
struct NETWORK_MODIFY_INFO {
  std::uint32_t size = 0;
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
  std::uint8_t dhcp = 0;
  std::uint8_t reserved1[3] = {};
  std::uint32_t webPort = 0;
  std::uint32_t dataPort = 0;
  std::uint32_t dns = 0;
  std::uint32_t reserved2 = 0;
  std::uint8_t mac[6] = {};
  char name[34] = {};
};
static_assert(sizeof(NETWORK_MODIFY_INFO) == 76 && offsetof(NETWORK_MODIFY_INFO, webPort) == 20 &&
              offsetof(NETWORK_MODIFY_INFO, mac) == 36 &&
              offsetof(NETWORK_MODIFY_INFO, name) == 42);

// An ONVIF camera found by discovery: its network record and its service address.
struct ONVIF_FOUND_ENTRY {
  NETWORK_MODIFY_INFO net;
  char serviceAddress[260] = {};
};
static_assert(sizeof(ONVIF_FOUND_ENTRY) == 336 &&
              offsetof(ONVIF_FOUND_ENTRY, serviceAddress) == 76);

// What a result row carries besides its texts: nothing, the network record of an own-SDK reply,
// or the entry of an ONVIF camera.
struct SearchRowExtra {
  enum Kind { None, Network, Onvif };
  Kind kind = None;
  ONVIF_FOUND_ENTRY entry; // for Network only entry.net is set
};

// The label of a kind in the result list's column 1; empty for a code no engine makes.
QString SearchKindLabel(int kind);
// Whether a record of this kind stays under the page's kind filter (0 every kind, -1 none while a
// search is being switched).
bool PassesKindFilter(int filter, int kind);
// The MAC column: A3 and A6 their text, every other kind "AA:BB:CC:DD:EE:FF" of its bytes.
QString SearchMacText(const SearchDeviceInfo& record);
// The eight column texts of a new row: number, kind label, login status (empty), name (at most
// 63 characters), IP (at most 29), web port, data port, MAC.
QStringList SearchRowTexts(const SearchDeviceInfo& record, int rowNumber);
// The label of a DevMng type in the added-device list.
QString AddedDeviceTypeLabel(int nType);
// "aa:bb:cc..." (colons optional, any case) into at most six bytes; a missing or non-hex digit
// counts as 0 and the text is never read beyond its end.
MacBytes ParseMacText(const QString& text);
// The narrow text of a fixed field: up to its first NUL, never beyond the field.
QString FieldText(const char* field, std::size_t width);
