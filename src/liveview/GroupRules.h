#pragma once
// The decisions of the view groups as plain functions: the menus of the group panel and of the
// group configuration page, the checks of a group's fields, and the time left of a cycle's dwell.

#include "device/tree/QelTreeMenu.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Texts of the view groups.
inline constexpr int kTextPreviewGroup = 11720;
inline constexpr int kTextGroupProperties = 11721;
inline constexpr int kTextPlayGroupNext = 11722;
inline constexpr int kTextGroupNamePrefix = 11723; // a group without a name: this and its ID
inline constexpr int kTextGroupName = 11724;
inline constexpr int kTextGroupDelay = 11725;
inline constexpr int kTextGroupLayout = 11726;
inline constexpr int kTextGroupCircle = 11727;
inline constexpr int kTextGroupBox = 11728;
inline constexpr int kTextGroupDelayRange = 11729;
inline constexpr int kTextViewGroup = 10770;
inline constexpr int kTextEditGroup = 10768;
inline constexpr int kTextGroupLayouts = 11732; // the offered layouts, separated by ','
inline constexpr int kTextEnterGroupName = 11733;
inline constexpr int kTextBadGroupDelay = 11734;
inline constexpr int kTextMoveUp = 10772;
inline constexpr int kTextMoveDown = 10773;
inline constexpr int kTextClearGroup = 10769;
inline constexpr int kTextRemoveFromGroup = 10628;
inline constexpr int kTextConfirmClearGroup = 10863;
inline constexpr int kTextSelectGroup = 10864;
inline constexpr int kTextSelectChannel = 10865;
// Follows kTextSelectChannel when a dropped node is no channel.
inline constexpr int kTextChannelWord = 10064;
inline constexpr int kTextGroupFull = 10866;
inline constexpr int kTextChannelInGroup = 10867;
inline constexpr int kTextNoDropWhileCycling = 11041;
inline constexpr int kTextIllegalChars = 10701;
inline constexpr int kTextNameTooLong = 11127;
inline constexpr int kTextNameExists = 10812;

// Commands of the group panel's menu and of the configuration page's menu.
inline constexpr UINT ID_GROUP_PREVIEW = 32947;
inline constexpr UINT ID_GROUP_PROPERTIES = 32948;
inline constexpr UINT ID_GROUP_PLAY_NEXT = 32949;
inline constexpr UINT ID_GROUP_EDIT = 32928;
inline constexpr UINT ID_GROUP_CLEAR = 32927;
inline constexpr UINT ID_GROUP_REMOVE_CHANNEL = 32929;

// The group panel's menu on a group node.
std::vector<TREE_MENU_ITEM> GroupTreeMenu(bool hasMembers, int previewMode, int circle);
// The configuration page's menu on a group node (with or without members) or a member node.
std::vector<TREE_MENU_ITEM> GroupConfigMenu(bool groupNode, bool hasMembers);

struct GROUP_FIELDS {
  QString name;
  int delay = 0;
  QStringList otherNames; // the names of every other group of the store
};
// The text id of the first refused field, 0 when all pass. kTextIllegalChars is shown after the
// name label's text.
int CheckGroupFields(const GROUP_FIELDS& fields);
// The layouts of the combo box: the pieces of the text between commas.
QStringList GroupLayoutPieces(const QString& text);

// Seconds left of a dwell that began at startTick (milliseconds of the process clock).
std::int64_t DwellRemaining(int dwellSeconds, std::int64_t startTick, std::int64_t now);
