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
void SearchDevices(const QString& host, std::uint16_t port, const SearchProbe& probe,
                   int timeoutMs, const SearchSink& sink, const std::atomic<bool>* stop = nullptr);
// "AA:BB:CC:DD:EE:FF" (or '-' separated) into six bytes; missing digits give zero bytes.
QByteArray MacBytes(const QString& mac);

} // namespace devsim
