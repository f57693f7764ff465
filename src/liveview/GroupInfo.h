#pragma once
// The records of the view groups: a group (GroupInfo row) and its members (GroupCHMng rows of the
// logged-in user), with the tree nodes of the group panel that show them.

#include "device/DeviceTypes.h"

#include <QString>

#include <vector>

// A group holds at most this many channels, one a preview window.
inline constexpr int kGroupMaxChannels = 36;
// Names and labels keep this many characters.
inline constexpr int kGroupTextLength = 127;
// The grid layout a group gets when its stored one has none.
inline constexpr int kGroupDefaultLayout = 4;

struct GROUP_CHANNEL {
  int ChannelID = 0;
  int DevID = 0;
  int GroupSeq = 0; // also the preview window that shows the channel when the group opens
  QString name;     // device name, '_', channel name
  int GroupID = 0;
  HTREEITEM treeItem = nullptr;
};

struct GROUP_INFO {
  HTREEITEM treeItem = nullptr;
  int ID = 0;
  QString name;
  int Delay = 10; // seconds on screen in the cyclic preview
  int Circle = 1; // takes part in the cyclic preview
  int Layout = kGroupDefaultLayout;
  std::vector<GROUP_CHANNEL> channels;
};

// The first kGroupTextLength characters.
inline QString GroupText(const QString& text) { return text.left(kGroupTextLength); }
