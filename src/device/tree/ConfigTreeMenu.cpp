/*
 * Decides which context-menu entries the device-management tree offers. ConfigNodeKindOf reduces a
 * node's object to a kind, and ConfigTreeMenu combines that kind with the user's rights to give
 * the items, without touching a tree or the database.
 */
#include "device/tree/ConfigTreeMenu.h"

#include "device/DeviceBase.h"
#include "widgets/MyMenu.h"

CONFIG_MENU ConfigTreeMenu(const CONFIG_MENU_QUERY& q) {
  if (!q.ManageRight)
    return {};
  switch (q.Kind) {
  case ConfigNodeKind::None:
    // The None kind stands for a null object; an administrator can start the first area from here
    // while the tree is still empty.
    if (q.Administrator && q.TreeEmpty)
      return {kTreeMenuWidth, {{10623, ID_CONFIG_ADD_AREA, 0}}};
    return {};
  case ConfigNodeKind::Area:
    return {kTreeMenuWidth,
            {{10623, ID_CONFIG_ADD_AREA, 0},
             {10625, ID_CONFIG_DELETE_AREA, q.AreaUndeletable ? MF_GRAYED : 0u},
             {10212, ID_CONFIG_RENAME_AREA, 0}}};
  case ConfigNodeKind::Device:
    return {kConfigMenuDeviceWidth,
            {{10629, ID_CONFIG_REMOTE_CONFIG, 0}, {10626, ID_CONFIG_DELETE_DEVICE, 0}}};
  case ConfigNodeKind::Other: return {};
  }
  return {};
}

ConfigNodeKind ConfigNodeKindOf(const CDeviceBase* object) {
  if (!object)
    return ConfigNodeKind::None;
  switch (object->GetDevType()) {
  case DEVTYPE_AREA: return ConfigNodeKind::Area;
  case DEVTYPE_DVS:
  case DEVTYPE_FOUND:
  case DEVTYPE_VORN:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_DVR:
  case DEVTYPE_TOPSEE:
  case DEVTYPE_ONVIF:
  case DEVTYPE_XM:
  case DEVTYPE_ZHINUO: return ConfigNodeKind::Device;
  default: return ConfigNodeKind::Other;
  }
}
