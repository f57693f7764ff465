#pragma once
// The context menu of the device-management tree as a plain function: the items a node offers
// for the user's right and level.

#include "device/tree/QelTreeMenu.h"

inline constexpr UINT ID_CONFIG_ADD_AREA = 32874;
inline constexpr UINT ID_CONFIG_DELETE_AREA = 32876;
inline constexpr UINT ID_CONFIG_DELETE_DEVICE = 32877;
inline constexpr UINT ID_CONFIG_RENAME_AREA = 32926;
inline constexpr UINT ID_CONFIG_REMOTE_CONFIG = 32927;
// Offered by no menu: deletes, without a question, the devices among the top-level nodes.
inline constexpr UINT ID_CONFIG_DELETE_TOP_DEVICES = 32976;

inline constexpr int kConfigMenuDeviceWidth = 110;

enum class ConfigNodeKind { None, Area, Device, Other };

struct CONFIG_MENU_QUERY {
  ConfigNodeKind Kind = ConfigNodeKind::None;
  bool ManageRight = false;   // the user's right 0x1
  bool Administrator = false; // user level 1
  bool TreeEmpty = false;
  bool AreaUndeletable = false; // the area's parent row says it may not go
};

struct CONFIG_MENU {
  int Width = kTreeMenuWidth;
  std::vector<TREE_MENU_ITEM> Items; // empty: no menu
};

CONFIG_MENU ConfigTreeMenu(const CONFIG_MENU_QUERY& query);
// The kind of a node's object for the menu: the device types that offer remote configuration
// and deletion are devices; channels and the other types are neither.
ConfigNodeKind ConfigNodeKindOf(const CDeviceBase* object);
