#pragma once
// The context menu of a preview window: which items it offers for the window's state, in order,
// with their checks and greys, and the command ids the window carries out.

#include "platform/WinTypes.h"

#include <QString>

#include <vector>

namespace PreviewCommand {
inline constexpr UINT Snapshot = 32899, TimedCapture = 32978, Sound = 32900, Talk = 32896;
inline constexpr UINT LocalRecord = 32898, RecordAll = 30935, Close = 32897, CloseAll = 32940;
inline constexpr UINT RemoteConfig = 32977, TitleStrips = 32901, LeaveFullScreen = 32902;
inline constexpr UINT Stream0 = 32955, Stream1 = 32956, Stream2 = 32957;
inline constexpr UINT ZoomIn = 32958, ZoomModeDigital = 32973, ZoomModeArea = 32974;
inline constexpr UINT ColourDialog = 30971, DisplayFlag = 32906;
} // namespace PreviewCommand

inline constexpr int kStreamSubmenuText = 11082;

struct PREVIEW_MENU_STATE {
  bool channel = false;  // the window shows a channel
  bool playing = false;  // the window plays
  bool transfer = false; // it plays through the transfer-stream client
  bool connected = false;
  bool fullScreen = false;
  bool titleStrip = true;
  int stream = 0; // the parent device's stream, 0 main or 1 sub
  bool timedCapture = false, sound = false, talk = false, recording = false, recordAll = false;
  bool configRight = false; // the user may configure devices
};

struct PREVIEW_MENU_ITEM {
  UINT id = 0;
  int text = 0;
  bool checked = false;
  bool grayed = false;
  bool inStreamSubmenu = false;
  bool operator==(const PREVIEW_MENU_ITEM&) const = default;
};

struct PREVIEW_MENU {
  int itemWidth = 0, itemHeight = 0; // 0: no menu
  std::vector<PREVIEW_MENU_ITEM> items;
};

PREVIEW_MENU PreviewMenuItems(const PREVIEW_MENU_STATE& state);

// The item width of a menu of the live view: the given one, or wider where a text of the menu
// would not fit it in the menu's font (the texts of some languages are long).
int FittingMenuWidth(int width, const std::vector<QString>& texts);
