/*
 * Turns a device event, reported on an adapter's thread, into a message for the main window.
 * OnDeviceMessage looks up the route of the code, copies the text while the adapter's buffer is
 * still valid, writes the debug trace and hands the copy to Post. The threads share three atomics
 * only, the count of waiting events and the drop and flood records, so no lock is held while an
 * adapter waits.
 */
#include "events/DeviceEventCallback.h"

#include "device/ObjectRegistry.h"
#include "events/DeviceEventMessages.h"
#include "foundation/DebugTrace.h"
#include "platform/WindowMessages.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

namespace {

// Longest event text taken from an adapter; a file name is far shorter.
constexpr qsizetype kMaxEventText = 4096;

QByteArray CopyText(const void* data) {
  if (!data)
    return QByteArray("");
  const char* text = static_cast<const char*>(data);
  // qstrnlen reads no further than kMaxEventText bytes, so a buffer without a terminator cannot
  // lead the copy astray; a longer text is cut there.
  return QByteArray(text, qstrnlen(text, kMaxEventText));
}

// The debug trace of a known code; the alarm and snapshot codes write none.
void Trace(long code, void* handle, const QByteArray& text) {
  const QString file = QString::fromUtf8(text);
  switch (code) {
  case 0:
    DebugTrace(u" 连接设备成功:MSG_LINK_OK hangle = %0x\n",
               qulonglong(reinterpret_cast<std::uintptr_t>(handle)));
    break;
  case 1: DebugTrace(u"MSG_LINK_CONNECTING\n"); break;
  case 2: DebugTrace(u"MSG_LINK_RECONNECT\n"); break;
  case 3: DebugTrace(u"MSG_LINK_FAILED\n"); break;
  // Codes 4, 6 and 7 are traced but have no route, so the main window does not hear of them.
  case 4:
  case 6: DebugTrace(u"MSG_LINK_OK\n"); break;
  case 7: DebugTrace(u"MSG_TRANS_SVR_NOTFIND_DEST\n"); break;
  case 256: DebugTrace(u"**********************MSG_RECORD_BEGIN  file %s\n", file); break;
  case 257: DebugTrace(u"MSG_RECORD_WRITE_ERROR  file %s\n", file); break;
  case 258: DebugTrace(u"MSG_RECORD_FORMAT_CHANGED  file %s\n", file); break;
  case 259: DebugTrace(u"MSG_RECORD_PACKET_FINISH  file %s\n", file); break;
  case 260: DebugTrace(u"MSG_RECORD_BEGIN_ANOTHER  file %s\n", file); break;
  case 261: DebugTrace(u"MSG_RECORD_WRITE_ERROR_ANOTHER  file %s\n", file); break;
  case 262: DebugTrace(u"MSG_RECORD_FORMAT_CHANGED_ANOTHER  file %s\n", file); break;
  case 263: DebugTrace(u"MSG_RECORD_PACKET_FINISH_ANOTHER  file %s\n", file); break;
  default: break;
  }
}

// The range is wider than the routes that carry text: 258 and 262 have no route, yet their trace
// names the file and needs the copy.
bool IsRecordCode(long code) { return code >= 256 && code <= 266; }

// Device events waiting for the main window. A device that floods it fills this many; the rest is
// dropped, counted and traced once a flood, so the client's memory stays flat.
std::atomic<int> g_waiting{0};
std::atomic<std::uint64_t> g_dropped{0};
std::atomic<bool> g_flooded{false};

// Runs on several adapter threads at once. The text goes along only where the route carries it:
// code 266 is a record code, so its text was copied, but its message is posted without it.
void Post(HWND main, const DeviceEventRoute& route, unsigned long value, const QByteArray& text) {
  switch (PostMessageWithin(main, route.message, WPARAM(value),
                            route.carriesText ? text : QByteArray(), g_waiting,
                            kMaxWaitingDeviceEvents)) {
  case PostResult::Full:
    ++g_dropped;
    // exchange returns the old value, so of several threads that meet a full queue at once just
    // one writes the line.
    if (!g_flooded.exchange(true))
      DebugTrace(u"Device events come faster than they are handled: dropping them\n");
    break;
  case PostResult::Posted:
    // The flood ends below half the limit, 2048 of 4096, not at the first free place; a queue
    // hovering at the brim would otherwise trace again and again.
    if (g_waiting < kMaxWaitingDeviceEvents / 2)
      g_flooded = false;
    break;
  // Not counted in g_dropped, which stands for floods alone.
  case PostResult::NoTarget: break;
  }
}

} // namespace

std::optional<DeviceEventRoute> RouteDeviceCode(long code, unsigned long user) {
  const bool recordConnection = (user & kRecordConnectionFlag) != 0;
  // Codes 0 to 3, 512 and the record codes are reported whatever the connection.
  auto any = [](UINT message, bool text = false) {
    return std::optional<DeviceEventRoute>(DeviceEventRoute{message, text});
  };
  // With the record flag in user, say 0x800005, code 514 yields nothing while code 0 still yields
  // WM_DEVICE_LINK_OK.
  auto liveOnly = [&](UINT message, bool text = false) {
    return recordConnection ? std::nullopt : any(message, text);
  };
  switch (code) {
  case 0: return any(WM_DEVICE_LINK_OK);
  case 1: return any(WM_DEVICE_LINK_CONNECTING);
  case 2: return any(WM_DEVICE_LINK_RECONNECT);
  case 3: return any(WM_DEVICE_LINK_FAILED);
  case 256: return any(WM_RECORD_BEGIN, true);
  case 257: return any(WM_RECORD_WRITE_ERROR, true);
  case 259: return any(WM_RECORD_PACKET_FINISH, true);
  case 260: return any(WM_RECORD_BEGIN_ANOTHER, true);
  case 261: return any(WM_RECORD_WRITE_ERROR_ANOTHER, true);
  case 263: return any(WM_RECORD_PACKET_FINISH_ANOTHER, true);
  case 264: return any(WM_RECORD_OPENED, true);
  case 265: return any(WM_RECORD_START_FAILED, true);
  case 266: return any(WM_RECORD_FRAMES_LOST);
  case 512: return any(WM_DEVICE_MOTION_ALARM);
  case 513: return liveOnly(WM_DEVICE_MOTION_ALARM_EX);
  case 514: return liveOnly(WM_DEVICE_VIDEO_LOST);
  case 515: return liveOnly(WM_DEVICE_ALARM_515);
  case 600:
  case 601:
  case 602:
  case 603:
  case 604:
  // The message number of these six is the code itself, so the WM_DEVICE_EVENT_ constants must
  // keep the values 600 to 605.
  case 605: return liveOnly(UINT(code));
  case 768: return liveOnly(WM_DEVICE_SNAPSHOT_DONE, true);
  case 769: return liveOnly(WM_DEVICE_SNAPSHOT_FAILED);
  default: return std::nullopt;
  }
}

void OnDeviceMessage(void* handle, long code, void* data, void* user) {
  const HWND main = GetMainWindow();
  if (!main)
    return; // not started yet, or shutting down: the event is lost
  // The flag stays in the value, so wParam tells the handler which connection reported.
  const auto value = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(user));
  const std::optional<DeviceEventRoute> route = RouteDeviceCode(code, value);
  const QByteArray text =
      (route && route->carriesText) || IsRecordCode(code) ? CopyText(data) : QByteArray();
  if (code != 260)
    Trace(code, handle, text);
  if (route)
    Post(main, *route, value, text);
  // Code 260 is posted before it is traced, the others after; its trace line may thus follow what
  // the handler does.
  if (code == 260)
    Trace(code, handle, text);
}

std::uint64_t DroppedDeviceEvents() { return g_dropped; }
