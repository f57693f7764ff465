#pragma once
// The add of found devices that the LAN search page and the back-connect page share: the target
// area from the device-management container's tree, the checked rows (batch) or the selected row
// (single), the refusals, the 200-channel limit and the common road of a device addition
// (AddNewDevice). What differs between the pages comes in FOUND_ADD_RULES.

#include "devadmin/DeviceIdentityCheck.h"
#include "devadmin/FoundDeviceRules.h"
#include "platform/WinTypes.h"

#include <QString>

#include <functional>

class QWidget;
class ReportListCtrl;

// TRUE when at least two rows show this IP and data port.
BOOL CountSameAddressRows(const ReportListCtrl* list, const QString& ip, const QString& port);

struct FOUND_ADD_RULES {
  bool checkAmbiguous = true; // refuse rows whose IP and data port another row shows
  int devModel = 0;
  // The stored login of a row from its kind, IP, data port and HTTP port texts.
  std::function<FOUND_DEVICE_LOGIN(const QString&, const QString&, const QString&, const QString&)>
      login;
  // The address a row is stored and checked under (an ONVIF camera's service address); empty:
  // its IP column.
  std::function<QString(int row)> storedAddress;
};

// The outcome, for callers and tests: rows added and whether the run ended early.
struct FOUND_ADD_RESULT {
  int added = 0;
  bool stopped = false;
};

// page: the page whose ancestor is the device-management container.
FOUND_ADD_RESULT AddFoundDevices(QWidget* page, ReportListCtrl* list, bool batch,
                                 const FOUND_ADD_RULES& rules);
