/*
 * Chooses the device query by the current user's rights: the whole table, or a subselect on the
 * user's assignments.
 */
#include "wizard/VisibleDevices.h"

#include "device/DeviceTypes.h"
#include "device/TreeContext.h"

db::Recordset OpenVisibleDevices() {
  if (TreeContext().IsAdministrator())
    return OpenRecordset(QStringLiteral("SELECT * FROM [DevMng]"));
  // The values in braces fill the question marks in order: user, area type, channel type.
  return OpenRecordset(QStringLiteral("SELECT * FROM [DevMng] where DevID in (select DevID from "
                                      "DeviceAssignInfo where UserID = ? and DevType <> ? and "
                                      "DevType <> ?)"),
                       {TreeContext().UserID.load(), DEVTYPE_AREA, DEVTYPE_CHANNEL});
}
