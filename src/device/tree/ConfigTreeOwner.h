#pragma once
// What the device-management tree asks of the dialog that owns it (TDeviceMngDlg): its device
// form, its alarm-linkage page, its LAN search page, its configuration control and the area
// dialog. The dialog implements this and hands itself to the tree (TConfigTree::SetOwner).

#include "platform/WinTypes.h"

#include <QString>

class CDeviceBase;
class CIDevice;
class QWidget;

// The fields of the area dialog (CAreaAddDlg) that its caller sets and reads back.
struct AREA_DIALOG {
  int Mode = 0; // 0 add, 1 rename
  QString Name;
  QString ParentName;
  int ParentAreaID = 0;
  int AreaID = 0; // the area to rename; after an addition, the new row's AreaID
};

class IConfigTreeOwner {
public:
  virtual ~IConfigTreeOwner() = default;
  // TServerInfoDlg::ShowDevice (mode 0) after the form's state flags: the first set for an area,
  // the second cleared. Null: no device (an area, or a cleared form).
  virtual void ShowDevice(CIDevice* device, BOOL area) = 0;
  virtual void EnableDeviceForm(BOOL enable) = 0;
  // CSetAlarmLink::SetDevice: the device or channel, null for an area.
  virtual void SetAlarmLinkDevice(CDeviceBase* object) = 0;
  // TServerScanfDlg::MarkSearchResult.
  virtual void MarkSearchResult(const QString& host, int port, int state) = 0;
  // The dialog's configuration control, the host of a device's own setup; null without one.
  virtual QWidget* ConfigControl() const = 0;
  // CAreaAddDlg run modally: it checks the name and writes the AreaMng row; IDOK only then.
  virtual int RunAreaDialog(AREA_DIALOG& dialog) = 0;
};
