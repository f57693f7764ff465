/*
 * Turns plain values, such as a device type, a sound mode or the states of the playing windows,
 * into the step a caller should take, without touching a widget or a device. The functions keep no
 * state and do not call one another, so their order does not matter; the caller carries out the
 * result.
 */
#include "liveview/LiveBarRules.h"

#include "device/DeviceTypes.h"
#include "foundation/FileSystem.h"

#include <algorithm>

ConnectRoad ConnectRoadOf(int type) {
  switch (type) {
  case DEVTYPE_AREA: return ConnectRoad::None;
  case DEVTYPE_VORN:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_DVR:
  case DEVTYPE_TOPSEE:
  case DEVTYPE_ONVIF:
  case DEVTYPE_ZHINUO: return ConnectRoad::Device;
  default: return ConnectRoad::Channel;
  }
}

bool IsChannelCountInRange(int count) { return count >= 1 && count <= 32; }

QString SnapshotFileName(const QString& folder, const QString& deviceName, const QDateTime& at,
                         int channel, const QString& extension) {
  const QDate d = at.date();
  const QTime t = at.time();
  QString base = folder;
  // An empty folder gets no slash, so the path stays relative and starts with the device's folder
  // instead of at the root.
  if (!base.isEmpty() && !base.endsWith('/') && !base.endsWith('\\'))
    base += '/';
  return base + DeviceFolderName(deviceName) +
         QString::asprintf("/%04d-%02d-%02d/P_%02d/%02d_%02d_%02d_%03d", d.year(), d.month(),
                           d.day(), channel, t.hour(), t.minute(), t.second(), t.msec()) +
         extension;
}

SoundStep SoundStepOf(int mode, bool gridHasSound) {
  switch (mode) {
  case 2: return SoundStep::Toggle;
  case 1: return gridHasSound ? SoundStep::Toggle : SoundStep::Nothing;
  case 0: return gridHasSound ? SoundStep::ToggleKeepGridSound : SoundStep::Nothing;
  default: return SoundStep::Nothing;
  }
}

ToolSet ToolSetOfPage(int page) {
  switch (page) {
  case 1:
  case 2: return ToolSet::None;
  case 3: return ToolSet::ConfigTabs;
  case 4: return ToolSet::DeviceTabs;
  default: return ToolSet::Live;
  }
}

const LAYOUT_BUTTON* LayoutButtonOf(int id) {
  for (const LAYOUT_BUTTON& button : kLayoutButtons)
    if (button.id == id)
      return &button;
  return nullptr;
}

// The steps match the windows by index, so a skipped window still needs its Keep. With the flag
// set and the windows idle, scheduled, recording, the steps are Start, Keep, Stop: the scheduled
// one turns the rest of the pass into a stop.
RECORD_ALL_PLAN PlanRecordAll(bool flag, const std::vector<RECORD_ALL_WINDOW>& windows) {
  RECORD_ALL_PLAN plan;
  for (const RECORD_ALL_WINDOW& window : windows) {
    if (window.scheduled) {
      plan.message = true;
      flag = false;
      plan.steps.push_back(RecordStep::Keep);
      continue;
    }
    if (flag && !window.recording)
      plan.steps.push_back(RecordStep::Start);
    else if (!flag && window.recording)
      plan.steps.push_back(RecordStep::Stop);
    else
      plan.steps.push_back(RecordStep::Keep);
  }
  plan.flag = flag;
  return plan;
}

bool IsCaptureDue(long long nowMs, long long lastMs, int seconds) {
  // Widened before the multiplication, so that a long interval does not overflow an int.
  return nowMs - lastMs >= static_cast<long long>(seconds) * 1000;
}

// For a 100 wide button, an icon ending at 20 and a text 40 wide, the room runs from 24 to 96 (72
// wide), the caption should start at 40, the button would start it at 30, and the offset is 10. A
// text too wide even at the least height starts at the room's left and runs over its right end.
CAPTION_PLACE CaptionBesideIcon(int buttonWidth, int iconRight, int fontHeight,
                                const std::function<int(int fontHeight)>& textWidth) {
  const int roomLeft = iconRight + kCaptionIconGap;
  const int room = std::max(0, buttonWidth - kCaptionIconGap - roomLeft);
  int height = fontHeight;
  while (height > kLeastCaptionHeight && textWidth(height) > room)
    --height;
  const int width = textWidth(height);
  // The button centres the caption at width / 2 - text / 2; the room's centre is wanted.
  const int wanted = roomLeft + std::max(0, room - width) / 2;
  return {wanted - (buttonWidth / 2 - width / 2), height};
}
