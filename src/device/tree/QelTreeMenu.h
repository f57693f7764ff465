#pragma once
// The decisions of the main device tree's interaction, as plain functions: what a double click
// opens, which preview window a click selects, and which context-menu items a node offers for the
// user's rights and the node's state.

#include "platform/WinTypes.h"

#include <vector>

class CDeviceBase;

// Context-menu commands of the main tree.
inline constexpr UINT ID_TREE_REMOVE_DEVICE = 32877;
inline constexpr UINT ID_TREE_CLEAR_LIST = 32875;
inline constexpr UINT ID_TREE_OPEN_CHILDREN = 32888;
inline constexpr UINT ID_TREE_CLOSE_CHILDREN = 32889;
inline constexpr UINT ID_TREE_OPEN_VIDEO = 32933;
inline constexpr UINT ID_TREE_CLOSE_VIDEO = 32934;
inline constexpr UINT ID_TREE_OPEN_SUB_STREAM = 32956;
inline constexpr UINT ID_TREE_OPEN_THIRD_STREAM = 32957;
inline constexpr UINT ID_TREE_DEFENCE_ON = 32961;
inline constexpr UINT ID_TREE_DEFENCE_OFF = 32962;
inline constexpr UINT ID_TREE_DEFENCE_ON_ALL = 32963;
inline constexpr UINT ID_TREE_DEFENCE_OFF_ALL = 32964;
inline constexpr UINT ID_TREE_EXPAND_ALL = 32965;

inline constexpr int kTreeMenuWidth = 130;
inline constexpr int kTreeMenuItemHeight = 20;

enum class TreeNodeKind { Device, Camera, Area };

struct TREE_MENU_QUERY {
  TreeNodeKind Kind = TreeNodeKind::Device;
  bool UnderSecondTop = false; // a device whose node is a child of the second top-level node
  bool IsSecondTop = false;    // an area that is the second top-level node
  int PreviewMode = 1;
  bool LiveViewRight = false; // the user's right 0x400
  bool ParentPlays = false;   // a camera's device plays it
  int StreamMode = 0;         // a camera's play stream
};

struct TREE_MENU_ITEM {
  int TextId = 0; // 0 for a separator
  UINT Command = 0;
  UINT Flags = 0; // MF_GRAYED, MF_CHECKED, MF_SEPARATOR
  friend bool operator==(const TREE_MENU_ITEM&, const TREE_MENU_ITEM&) = default;
};

// The items of the node's context menu; empty when no menu opens.
std::vector<TREE_MENU_ITEM> QelTreeMenu(const TREE_MENU_QUERY& query);

// Shows the items as an owner-drawn popup menu at the cursor, tracked with the right button; the
// chosen command goes to the owner as WM_COMMAND.
void TrackTreeMenu(HWND owner, int width, const std::vector<TREE_MENU_ITEM>& items);

// Whether a double click on the object opens video.
bool OpensVideoOnDoubleClick(const CDeviceBase* object, int previewMode);
// The preview window a click on the object selects, or -1: a camera's own window, or the first
// sub-channel shown in a window for the device types that keep their channels.
int WindowOfNode(const CDeviceBase* object);
