/*
 * Decides what a click, a double click or a right click on a tree node leads to, and shows the
 * resulting menu. The decisions read only their arguments and change nothing, so the same query
 * gives the same items. TrackTreeMenu alone touches the screen, and an empty item list makes it
 * return without a menu.
 */
#include "device/tree/QelTreeMenu.h"

#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "widgets/MyMenu.h"

#include <QCursor>

#include <list>

std::vector<TREE_MENU_ITEM> QelTreeMenu(const TREE_MENU_QUERY& q) {
  if (q.Kind == TreeNodeKind::Device) {
    if (q.UnderSecondTop)
      return {{10626, ID_TREE_REMOVE_DEVICE, 0}};
    return {};
  }
  if (q.PreviewMode == kPreviewGroupCycle)
    return {};
  if (q.Kind == TreeNodeKind::Camera && q.LiveViewRight) {
    // A camera that is not playing can only be opened. One playing stream 0 has the open item
    // ticked and greyed, so only closing is left. One playing another stream keeps both items
    // usable.
    UINT open = 0, close = 0;
    if (!q.ParentPlays)
      close = MF_GRAYED;
    else if (q.StreamMode == 0)
      open = MF_CHECKED | MF_GRAYED;
    return {{10046, ID_TREE_OPEN_VIDEO, open},
            {0, 0, MF_SEPARATOR},
            {10047, ID_TREE_CLOSE_VIDEO, close}};
  }
  if (q.Kind == TreeNodeKind::Area && q.IsSecondTop)
    return {{11241, ID_TREE_CLEAR_LIST, 0}};
  return {};
}

bool OpensVideoOnDoubleClick(const CDeviceBase* object, int previewMode) {
  if (!object || previewMode == kPreviewGroupCycle || object->IsRegion())
    return false;
  // A camera opens whatever its online state; a device must be online.
  return object->IsCamera() || object->IsDevOnLine();
}

int WindowOfNode(const CDeviceBase* object) {
  if (!object)
    return -1;
  if (object->IsCamera())
    return object->GetWndIndex();
  switch (object->GetDevType()) {
  case DEVTYPE_VORN:
  case DEVTYPE_DVR:
  case DEVTYPE_ONVIF:
  case DEVTYPE_ZHINUO:
  case DEVTYPE_XM: break;
  default: return -1;
  }
  const auto* device = dynamic_cast<const CIDevice*>(object);
  // The cap keeps the index within kMaxChannels even if the device reports more channels. An
  // object that is no CIDevice counts as having none and ends at -1.
  const int count = device ? int(std::min<long>(device->GetChannelCount(), kMaxChannels)) : 0;
  for (int i = 0; i < count; ++i)
    if (const CIDevice* channel = device->GetSubChannel(i); channel && channel->GetWndIndex() != -1)
      return channel->GetWndIndex();
  return -1;
}

void TrackTreeMenu(HWND owner, int width, const std::vector<TREE_MENU_ITEM>& items) {
  if (items.empty())
    return;
  CMyMenu menu(width, kTreeMenuItemHeight);
  std::list<MenuItemData> data; // stable addresses while the menu shows
  for (const TREE_MENU_ITEM& item : items) {
    const bool separator = (item.Flags & MF_SEPARATOR) != 0;
    data.emplace_back(separator ? QString() : GetLanText(item.TextId),
                      separator ? kMenuItemSeparator : kMenuItemNormal);
    menu.AppendMenu(MF_OWNERDRAW | item.Flags, item.Command, &data.back());
  }
  const QPoint at = QCursor::pos();
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), owner);
}
