#pragma once
// LAN search of the simulated devices: one UDP probe to the simulator's search port, one answer
// datagram per matching device.
//
// Every answer carries the device's address and information; an answer to a vendor method also
// carries the record that vendor's search library hands its caller, laid out byte for byte, so
// that the system's parsers of those records run on real bytes. Datagrams use the frame header
// of DevsimProtocol.h and are at most kMaxDatagram bytes.

#include "adapters/DevsimProtocol.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace devsim {

constexpr int kMaxDatagram = 8192;
constexpr std::uint32_t kZelkSearchTag = 0x03404324;
constexpr std::uint32_t kZelkDvrType = 3700;
constexpr int kZelkPacketSize = 108;
constexpr int kA5RecordSize = 156;
constexpr int kA6RecordSize = 144;
constexpr int kA3RecordSize = 2780;

enum class SearchMethod : std::uint8_t {
  Own = 0,   // every device, information only
  Zelk = 1,  // families 64 and 16: the ZELK search packet
  Onvif = 2, // family 256: scopes text, NUL, XAddrs text
  A5 = 3,    // family 20: the 156-byte record
  A6 = 4,    // family 22: the 144-byte record
  A3 = 5,    // family 18: the IPC record
};

struct SearchProbe {
  SearchMethod method = SearchMethod::Own;
  QString p2pId; // not empty: only the device with this P2P id answers (P2P look-up)
};

struct SearchAnswer {
  SearchMethod method = SearchMethod::Own;
  QString address;
  DeviceInfo info;
  QByteArray record; // the vendor record; empty for Own
};

QByteArray Encode(const SearchProbe& m);
bool Decode(const QByteArray& payload, SearchProbe* out, QString* error = nullptr);
QByteArray Encode(const SearchAnswer& m);
bool Decode(const QByteArray& payload, SearchAnswer* out, QString* error = nullptr);

// Whether a device of this family answers the method.
bool MethodServesFamily(SearchMethod method, std::uint32_t typeCode);
// The vendor record of the method for a device; empty for Own.
QByteArray VendorSearchRecord(SearchMethod method, const QString& address, const DeviceInfo& info);
// Sends a probe to a simulator's search port (a loopback address) and gathers the answers that
// arrive within timeoutMs, or until maxAnswers came. Malformed answers are skipped.
std::vector<SearchAnswer> SearchDevices(const QString& host, std::uint16_t port,
                                        const SearchProbe& probe, int timeoutMs,
                                        int maxAnswers = 256);
// The same, handing each answer to sink as it arrives; ends when sink returns false, timeoutMs
// passed or stop (when given) turns true (looked at every 50 ms).
using SearchSink = std::function<bool(const SearchAnswer&)>;
void SearchDevices(const QString& host, std::uint16_t port, const SearchProbe& probe, int timeoutMs,
                   const SearchSink& sink, const std::atomic<bool>* stop = nullptr);
// "AA:BB:CC:DD:EE:FF" (or '-' separated) into six bytes; missing digits give zero bytes.
QByteArray MacBytes(const QString& mac);

// ----- network change (a datagram to the search port) and back-connect

constexpr int kNetRecordSize = 76;
constexpr int kBackConnectSize = 96;

// The device whose MAC the record holds takes the record's settings (flag 1) or its factory
// settings (flag 0).
struct NetChangeRequest {
  std::uint8_t flag = 1;
  QByteArray record; // kNetRecordSize bytes or more
};

struct NetChangeReply {
  std::int32_t result = 0; // 0 applied
  QString message;
};

QByteArray Encode(const NetChangeRequest& m);
bool Decode(const QByteArray& payload, NetChangeRequest* out, QString* error = nullptr);
QByteArray Encode(const NetChangeReply& m);
bool Decode(const QByteArray& payload, NetChangeReply* out, QString* error = nullptr);

// The fields of a network record, the layout the ZELK SDK exchanges (76 bytes: size, IP, mask
// and gateway as octets, DHCP at 16, web port at 20 and data port at 24 in host order, DNS at
// 28, MAC at 36, name at 42). Addresses here are in host byte order.
struct NetSettings {
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  bool dhcp = false;
  std::uint32_t httpPort = 0;
  std::uint32_t dataPort = 0;
  QByteArray mac; // six bytes
  QString name;
};
bool ParseNetRecord(const QByteArray& record, NetSettings* out);
QByteArray NetRecord(const NetSettings& settings);
// Sends a change to a simulator's search port and waits for its answer; true when applied.
bool ChangeNetwork(const QString& host, std::uint16_t port, const NetChangeRequest& request,
                   int timeoutMs, NetChangeReply* reply);
// Puts a device's network settings into its ZELK search packet.
void PatchZelkNetwork(QByteArray& packet, bool dhcp, std::uint32_t mask, std::uint32_t gateway,
                      std::uint32_t dns);

// The record a device sends to a back-connect listener (kBackConnectSize bytes): size, kind
// (100004 for the system's own devices, else the type code) at 4, IPv4 address at 8 (first
// octet in the most significant byte), HTTP port at 14, name at 16, MAC at 48, channels at 56,
// data port at 88. It travels as the blob of one BackConnect frame.
QByteArray BackConnectRecord(const QString& address, const DeviceInfo& info);

} // namespace devsim
