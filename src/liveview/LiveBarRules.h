#pragma once
// The decisions of the live-view tool bar, the shortcut bar and the preview window's commands,
// kept apart from the widgets so that they are tested by tables: which road the connect command
// takes, the snapshot file name, what the sound command does in each mode, which buttons a page
// shows, the layout buttons, and what record-all does to each playing window.

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <vector>

// Connect: an area does nothing; the families that hold their own channel objects open every
// channel (the device road); every other item opens itself (the channel road). Types 22 and 288
// log in by themselves but still take the channel road, as the disconnect command does not.
enum class ConnectRoad { None, Device, Channel };
ConnectRoad ConnectRoadOf(int type);
// The device road accepts 1 to 32 channels and sends nothing for any other count.
bool IsChannelCountInRange(int count);

// The one snapshot file name of the system:
// <folder>/<device>/<YYYY-MM-DD>/P_<NN>/<hh_mm_ss_mmm><extension>, with the device name made one
// plain folder name (it comes from the operator or from a device).
QString SnapshotFileName(const QString& folder, const QString& deviceName, const QDateTime& at,
                         int channel, const QString& extension = QStringLiteral(".jpg"));

// The shortcut bar's sound command: mode 2 is the button; 1 and 0 come from the child view when
// its live page shows and hides, and act only while some window has sound. Mode 0 keeps the
// grid's sound flag set afterwards, so that mode 1 gives the sound back to the selected window.
enum class SoundStep { Nothing, Toggle, ToggleKeepGridSound };
SoundStep SoundStepOf(int mode, bool gridHasSound);

// The tool bar's button sets by the child view's page: 3 the configuration tabs, 4 the device
// tabs, 1 and 2 none, every other page the live set.
enum class ToolSet { Live, ConfigTabs, DeviceTabs, None };
ToolSet ToolSetOfPage(int page);

struct LAYOUT_BUTTON {
  int id;
  int windows;
  const char* image;
  const char* key;
  int text;
  bool marks; // clears the marked group and marks itself
};
inline constexpr std::array<LAYOUT_BUTTON, 13> kLayoutButtons = {{
    {1529, 1, "win1.png", "BTN_1_WIN", 10712, true},
    {1530, 4, "win4.png", "BTN_4_WIN", 10713, true},
    {1531, 6, "win6.png", "BTN_6_WIN", 10714, false},
    {1532, 7, "win7.png", "BTN_7_WIN", 10715, false},
    {1533, 8, "win8.png", "BTN_8_WIN", 10716, false},
    {1534, 9, "win9.png", "BTN_9_WIN", 10717, true},
    {1535, 13, "win13.png", "BTN_13_WIN", 10719, false},
    {1536, 16, "win16.png", "BTN_16_WIN", 10721, true},
    {1537, 20, "win20.png", "BTN_20_WIN", 10722, true},
    {1538, 25, "win25.png", "BTN_25_WIN", 10723, false},
    {1539, 36, "win36.png", "BTN_36_WIN", 10724, true},
    {1540, 49, "win49.png", "BTN_49_WIN", 10725, false},
    {1541, 64, "win64.png", "BTN_64_WIN", 10726, true},
}};
const LAYOUT_BUTTON* LayoutButtonOf(int id);

// Record all over the playing windows in index order. The flag has been inverted already. A window
// whose channel has a record schedule is skipped (the schedule keeps control) and clears the flag
// for the windows after it; the message is shown once, however many such windows there are.
struct RECORD_ALL_WINDOW {
  bool scheduled = false;
  bool recording = false;
};
enum class RecordStep { Keep, Start, Stop };
struct RECORD_ALL_PLAN {
  std::vector<RecordStep> steps;
  bool message = false;
  bool flag = false; // the record-all flag afterwards
};
RECORD_ALL_PLAN PlanRecordAll(bool flag, const std::vector<RECORD_ALL_WINDOW>& windows);

// Timed capture: a picture is due when the interval (seconds) has passed since the last one.
bool IsCaptureDue(long long nowMs, long long lastMs, int seconds);

// A caption beside an icon at a button's left: centred in the room from the icon's right edge
// plus a gap to the button's right edge less the same gap, in the largest font height from
// fontHeight down to kLeastCaptionHeight that fits that room. offsetX moves the centred caption
// (of width textWidth(height)) there.
inline constexpr int kCaptionIconGap = 4;
inline constexpr int kLeastCaptionHeight = 11;
struct CAPTION_PLACE {
  int offsetX = 0;
  int fontHeight = 0;
};
CAPTION_PLACE CaptionBesideIcon(int buttonWidth, int iconRight, int fontHeight,
                                const std::function<int(int fontHeight)>& textWidth);
