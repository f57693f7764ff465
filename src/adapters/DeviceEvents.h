#pragma once
// The one device-event callback of the adapters, and the device codes it carries.
//
// The system registers its callback once (CIDevice::st_messageCallback); every adapter thread then
// reports through RaiseDeviceEvent. A text passed with an event (a record or snapshot file name,
// UTF-8) stays valid for the next kKeptEventTexts texts, long enough for the main window to handle
// the message it was posted with.

#include "device/DeviceTypes.h"

#include <QByteArray>

class CIDevice;

// Device codes of the device-event callback.
inline constexpr long MSG_LINK_OK = 0;
inline constexpr long MSG_LINK_CONNECTING = 1;
inline constexpr long MSG_LINK_RECONNECT = 2;
inline constexpr long MSG_LINK_FAILED = 3;
inline constexpr long MSG_TRANS_SVR_NOTFIND_DEST = 7;
inline constexpr long MSG_RECORD_BEGIN = 256;
inline constexpr long MSG_RECORD_WRITE_ERROR = 257;
inline constexpr long MSG_RECORD_FORMAT_CHANGED = 258;
inline constexpr long MSG_RECORD_PACKET_FINISH = 259;
inline constexpr long MSG_RECORD_BEGIN_ANOTHER = 260;
inline constexpr long MSG_RECORD_WRITE_ERROR_ANOTHER = 261;
inline constexpr long MSG_RECORD_FORMAT_CHANGED_ANOTHER = 262;
inline constexpr long MSG_RECORD_PACKET_FINISH_ANOTHER = 263;
// The answer to a record stream's opening that a start left to the login thread; the file's name.
inline constexpr long MSG_RECORD_OPENED = 264;
inline constexpr long MSG_RECORD_START_FAILED = 265;
// The channel's recordings lost frames: the client fell behind past the bound of its stream.
inline constexpr long MSG_RECORD_FRAMES_LOST = 266;
inline constexpr long MSG_MOTION_DETECT = 512;
inline constexpr long MSG_MOTION_DETECT_EX = 513;
inline constexpr long MSG_VIDEO_LOST = 514;
inline constexpr long MSG_ALARM_INPUT = 515;
inline constexpr long MSG_SNAPSHOT_DONE = 768;
inline constexpr long MSG_SNAPSHOT_FAILED = 769;
// Marks a record-stream connection in the user value.
inline constexpr unsigned long RECORD_CONNECTION_FLAG = 0x800000;

inline constexpr int kKeptEventTexts = 1024;

void SetDeviceMessageCallback(DEVICE_MESSAGE_CALLBACK callback);
// Calls the registered callback, if any, with user as its last argument and the text, if given,
// as its data.
void RaiseDeviceEvent(void* handle, long code, unsigned long user,
                      const QByteArray* text = nullptr);

// The GlobalID of the channel object of a device's channel number, for the events of a channel.
// The device cache installs the look-up; without one (or when it finds none) the device's own
// GlobalID stands for the channel.
using ChannelIdLookup = unsigned long (*)(const CIDevice* device, long channel);
void SetChannelIdLookup(ChannelIdLookup lookup);
unsigned long ChannelGlobalId(const CIDevice* device, long channel);
