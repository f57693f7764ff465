#pragma once
// The codes, enumerations and small records that every device, channel and area object and its
// callers share.

#include "platform/WinTypes.h"

#include <cstdint>

class QPainter;
class QTreeWidgetItem;

// Type codes (DevMng.nType and GetDevType).
inline constexpr int DEVTYPE_GENERIC = -1; // no known family: the interface base itself
inline constexpr int DEVTYPE_DVS = 1;      // video server with up to 32 channel objects
inline constexpr int DEVTYPE_CHANNEL = 2;
inline constexpr int DEVTYPE_FOUND = 4; // a found device of no known kind; never built
inline constexpr int DEVTYPE_DVR = 16;
inline constexpr int DEVTYPE_TOPSEE = 18;
inline constexpr int DEVTYPE_ZHINUO = 20;
inline constexpr int DEVTYPE_XM = 22;
inline constexpr int DEVTYPE_AREA = 32;
inline constexpr int DEVTYPE_VORN = 64;
inline constexpr int DEVTYPE_TUTKP2P = 128;
inline constexpr int DEVTYPE_ONVIF = 256;
inline constexpr int DEVTYPE_LTP2P = 288;

// The one rule for which DeviceAssignInfo rows assign a device: every type but an area and a
// channel (channels come with their device).
inline constexpr bool IsAssignedDeviceType(int type) {
  return type != DEVTYPE_AREA && type != DEVTYPE_CHANNEL;
}

// Channel numbers run from 1 to this; per-channel state outside that range answers nothing.
inline constexpr int kMaxChannels = 32;

// Which stream of a device is played or recorded; callers store the numbers 0, 1 and 2.
enum STREAM_MODE : int { STREAM_MAIN = 0, STREAM_SUB = 1, STREAM_THIRD = 2 };

// Connection state of a channel's live or record stream: only 1 means connected.
enum CONNECT_STATE : int { CONNECT_NONE = 0, CONNECT_OK = 1 };

// Local recording state of a channel: non-zero while recording.
enum RECORD_STATE : int { RECORD_STOPPED = 0, RECORD_RUNNING = 1 };

// Last error of a device. The callers tell -2 and -3 apart and show a general failure otherwise.
enum emReturnType : int {
  RETURN_OK = 0,
  RETURN_FAILED = -1,
  RETURN_LOGIN_REFUSED = -2,
  RETURN_UNREACHABLE = -3,
};

// Stream parameters of a device; the callers read the four sizes, the rest is the adapter's.
struct CLIENT_PARAM {
  std::uint16_t MainWidth = 0;
  std::uint16_t MainHeight = 0;
  std::uint16_t SubWidth = 0;
  std::uint16_t SubHeight = 0;
};

// The node of an object in the main device tree.
using HTREEITEM = QTreeWidgetItem*;

// Drawn over every rendered frame of a channel: the painter on the frame, its size, the caller's
// value.
using DRAW_CALLBACK = void (*)(QPainter* dc, int width, int height, unsigned long user);

// The one device-event callback of the adapters: connection handle, event code, two event values.
using DEVICE_MESSAGE_CALLBACK = void (*)(void* handle, long code, void* data, void* user);

// Work item 1 of a device's login thread: open a channel into a window (DeviceWork.h).
inline constexpr unsigned long WORK_OPEN_CHANNEL = 1;
// Work item 2: the adapter's own work, carried out in order with its opens (DeviceWork.h).
inline constexpr unsigned long WORK_ADAPTER_TASK = 2;
struct OPEN_CHANNEL_WORK {
  HWND Window;
  long Channel = 0;
};
