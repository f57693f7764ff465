#pragma once
// The device-event window messages that the device-event callback posts to the main window, and
// the other messages of the alarm and recording road the main frame handles. The numbers are
// fixed: wParam is the GlobalID of the object (record-stream connections carry the flag below),
// lParam the event's text where it has one.

#include "liveview/LiveViewMessages.h" // WM_DEVICE_LINK_OK, which a preview window posts too
#include "platform/WinTypes.h"

inline constexpr UINT WM_DEVICE_EVENT_600 = 600;
inline constexpr UINT WM_DEVICE_EVENT_601 = 601;
inline constexpr UINT WM_DEVICE_EVENT_602 = 602;
inline constexpr UINT WM_DEVICE_EVENT_603 = 603;
inline constexpr UINT WM_DEVICE_EVENT_604 = 604;
inline constexpr UINT WM_DEVICE_EVENT_605 = 605;
inline constexpr UINT WM_DEVICE_LINK_CONNECTING = 2075;
inline constexpr UINT WM_DEVICE_LINK_RECONNECT = 2076;
inline constexpr UINT WM_DEVICE_LINK_FAILED = 2077;
inline constexpr UINT WM_RECORD_BEGIN = 2081;
// A record file could not be written (a full disk, a folder gone); lParam the file's name.
inline constexpr UINT WM_RECORD_WRITE_ERROR = 2082;
// The device's answer to a recording's stream that its start did not wait for; lParam the file.
inline constexpr UINT WM_RECORD_OPENED = 2083;
inline constexpr UINT WM_RECORD_START_FAILED = 2087;
// The channel's recordings lost frames behind a client that fell behind.
inline constexpr UINT WM_RECORD_FRAMES_LOST = 2095;
inline constexpr UINT WM_RECORD_PACKET_FINISH = 2084;
inline constexpr UINT WM_RECORD_BEGIN_ANOTHER = 2085;
// The same for an alarm recording.
inline constexpr UINT WM_RECORD_WRITE_ERROR_ANOTHER = 2086;
inline constexpr UINT WM_RECORD_PACKET_FINISH_ANOTHER = 2088;
inline constexpr UINT WM_DEVICE_MOTION_ALARM = 2089;
inline constexpr UINT WM_DEVICE_MOTION_ALARM_EX = 2090;
inline constexpr UINT WM_DEVICE_VIDEO_LOST = 2091;
inline constexpr UINT WM_DEVICE_ALARM_515 = 2092;
inline constexpr UINT WM_DEVICE_SNAPSHOT_DONE = 2093;
inline constexpr UINT WM_DEVICE_SNAPSHOT_FAILED = 2094;

// From the action server: wParam an owned ALARM_EVENT* (AlarmEvent.h), lParam 0.
inline constexpr UINT WM_ALARM_ACTION = 2048;
// From the disk server: no recording disk has room left.
inline constexpr UINT WM_DISK_FULL = 2049;
// From the IR-cut task: rebuild the camera list and wake the task.
inline constexpr UINT WM_BUILD_IRCUT_LIST = 2123;

// Bit of wParam that marks the record-stream connection of an object.
inline constexpr WPARAM kRecordConnectionFlag = 0x800000;
