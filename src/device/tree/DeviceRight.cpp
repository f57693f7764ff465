/*
 * Checks the logged-in user's device-management right and, where a dialog asks for it, shows the
 * refusal as a modal message.
 */
#include "device/tree/DeviceRight.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "widgets/MyMessageBox.h"

bool MayManageDevices() { return TreeContext().HasRight(kRightDeviceManage); }

bool CheckDeviceRight(QWidget* parent) {
  if (MayManageDevices())
    return true;
  MyMessageBox(GetLanText(10616), GetLanText(10292), 0, parent).DoModal();
  return false;
}
