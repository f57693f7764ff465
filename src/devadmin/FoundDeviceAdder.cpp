/*
 * Adds devices picked in a list of found ones to the area selected in the device tree.
 * AddFoundDevices first settles the target area and the rows, then takes each row through the
 * checks for an existing holder, an ambiguous address and the channel limit before AddNewDevice.
 * Each row leaves a fate. Batch mode carries on past a refused row unless the channel limit is
 * hit, and reports the fates together; single mode handles just the selected row. The ticks are
 * changed along the way to show the outcome.
 */
#include "devadmin/FoundDeviceAdder.h"

#include "devadmin/AddSummary.h"
#include "devadmin/DeviceAddition.h"
#include "devadmin/DeviceMngDlg.h"
#include "device/DeviceBase.h"
#include "device/TreeContext.h"
#include "device/tree/ConfigTree.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "platform/Format.h"
#include "widgets/MyMessageBox.h"
#include "widgets/ReportListCtrl.h"

namespace {

void Show(int text, int caption) { MyMessageBox::Show(GetLanText(text), GetLanText(caption), 0); }

// Writes to the log and the info display through the tree context; either callback may be unset.
void LogNoArea() {
  QString text;
  COperationTable::Global().GetText(10101, text);
  text += GetLanText(10864);
  const TTreeContext& context = TreeContext();
  if (context.WriteLog)
    context.WriteLog(text, 1, 10003);
  if (context.ShowInfo)
    context.ShowInfo(text, QString());
}

// Climbs from the page through its parents, so the page may sit at any depth inside the container;
// null when there is none above it.
TDeviceMngDlg* Container(QWidget* page) {
  for (QWidget* w = page; w; w = w->parentWidget())
    if (auto* container = qobject_cast<TDeviceMngDlg*>(w))
      return container;
  return nullptr;
}

// The area of the container's selected tree item and the item of that area.
CDeviceBase* TargetArea(QWidget* page, HTREEITEM* areaItem) {
  TDeviceMngDlg* container = Container(page);
  TConfigTree* tree = container ? container->Tree() : nullptr;
  HTREEITEM item = tree ? tree->GetCurrentItem() : nullptr;
  if (!item) {
    LogNoArea();
    Show(10864, 10122);
    return nullptr;
  }
  // An item without an object is only logged; the box is kept for the case where nothing is
  // selected.
  if (!TBaseTree::ItemObject(item)) {
    LogNoArea();
    return nullptr;
  }
  // Starts at the selected item itself, so a selected area is its own target and a selected device
  // leads to the nearest area above it.
  for (; item; item = item->parent()) {
    CDeviceBase* object = TBaseTree::ItemObject(item);
    if (object && object->IsRegion()) {
      DebugTrace(u"TServerScanfDlg Sel Item Name %s\n", object->GetDeviceName());
      *areaItem = item;
      return object;
    }
  }
  return nullptr;
}

} // namespace

// True when at least two rows show this address and port. The row asked about counts as one of
// them, and the loop stops at the second match: rows A, B, A, C give true for A after three rows.
BOOL CountSameAddressRows(const ReportListCtrl* list, const QString& ip, const QString& port) {
  int same = 0;
  for (int row = 0; row < list->GetItemCount() && same < 2; ++row)
    same +=
        list->GetItemText(row, kFoundIp) == ip && list->GetItemText(row, kFoundDataPort) == port;
  return same >= 2;
}

FOUND_ADD_RESULT AddFoundDevices(QWidget* page, ReportListCtrl* list, bool batch,
                                 const FOUND_ADD_RULES& rules) {
  FOUND_ADD_RESULT outcome;
  HTREEITEM areaItem = nullptr;
  CDeviceBase* area = TargetArea(page, &areaItem);
  if (!area)
    return outcome;
  // TargetArea returned an area, so the container and its tree exist.
  TConfigTree* tree = Container(page)->Tree();

  std::vector<int> rows;
  if (batch) {
    // The rows are gathered beforehand because the loop below changes the ticks.
    for (int row = 0; row < list->GetItemCount(); ++row)
      if (list->GetCheck(row))
        rows.push_back(row);
    if (rows.empty()) {
      Show(11839, 10292);
      return outcome;
    }
  } else {
    const int row = list->GetNextSelectedItem();
    if (row < 0)
      return outcome;
    list->SetCheck(row, TRUE);
    rows.push_back(row);
  }

  QList<ROW_FATE> fates;
  for (int row : rows) {
    const QString ip = list->GetItemText(row, kFoundIp);
    // Once the channel limit stops the run, the remaining rows are still listed, as not tried, so
    // the summary covers every ticked row.
    if (outcome.stopped) {
      fates << ROW_FATE{RowFate::NotTried, ip, {}};
      continue;
    }
    const QString dataPort = list->GetItemText(row, kFoundDataPort);
    const QString httpPort = list->GetItemText(row, kFoundHttpPort);
    // storedAddress may be unset or give an empty text, and the listed IP is then used;
    // rules.login is called unchecked, so the caller has to set it.
    const QString stored = rules.storedAddress ? rules.storedAddress(row) : QString();
    const QString address = stored.isEmpty() ? ip : stored;
    const FOUND_DEVICE_LOGIN login =
        rules.login(list->GetItemText(row, kFoundKind), ip, dataPort, httpPort);
    // A stored camera keeps its tick: the row shows what is stored.
    if (const IDENTITY_VERDICT holder =
            FoundCameraHolder(login.type, address, httpPort.toInt(), dataPort.toInt())) {
      fates << ROW_FATE{RowFate::AlreadyThere, ip, {}};
      if (batch)
        continue;
      ShowIdentityRefusal(holder);
      return outcome;
    }
    if (rules.checkAmbiguous && CountSameAddressRows(list, ip, dataPort)) {
      fates << ROW_FATE{RowFate::Refused, ip, GetLanText(11824)};
      if (batch)
        continue;
      Show(11824, 10122);
      list->SetCheck(row, FALSE);
      return outcome;
    }
    DebugTrace(u"Select list index = %d\n", row);
    NEW_DEVICE device;
    device.areaId = int(area->GetDevID());
    device.name = login.name;
    device.host = address;
    device.port = dataPort.toInt();
    device.httpPort = httpPort.toInt();
    device.type = login.type;
    device.channels = list->GetItemText(row, kFoundChannels).toInt();
    device.devModel = rules.devModel;
    device.user = login.user;
    device.password = login.password;
    device.mac = list->GetItemText(row, kFoundMac);

    const int total = GetTableRowCount(QStringLiteral("ChannelMng")) + device.channels;
    // Reaching the limit exactly is allowed. With 100 channels stored, a 16-channel device makes
    // 116, which is refused only when the limit is 115 or less.
    if (total > kMaxStoredChannels) {
      fates << ROW_FATE{RowFate::Refused, ip,
                        AddRefusalText(AddResult::TooManyChannels, device.channels)};
      ShowAddRefusal(AddResult::TooManyChannels, device.channels);
      list->SetCheck(row, FALSE);
      outcome.stopped = true;
      continue;
    }
    AddResult result = AddResult::Added;
    IDENTITY_VERDICT taken;
    const ADD_TARGET target{area->GetTreeItem(), tree, areaItem};
    // AddNewDevice can still refuse for the channel limit or a taken identity after the checks
    // above have passed, so both are handled again here.
    if (!::AddNewDevice(device, target, &result, &taken)) {
      fates << ROW_FATE{RowFate::Refused, ip, AddRefusalText(result, device.channels, taken)};
      if (result == AddResult::IdentityTaken) {
        // The name it was found under is another device's: it is not added under it.
        ShowAddRefusal(result, device.channels, taken);
        list->SetCheck(row, FALSE);
        if (!batch)
          return outcome;
        continue;
      }
      // A type without a class keeps its rows; its row stays checked.
      if (result == AddResult::TooManyChannels) {
        ShowAddRefusal(result, device.channels);
        outcome.stopped = true;
        continue;
      }
      if (result == AddResult::BadChannelCount) {
        // More channels than a device may have: say so, and the row is not offered again.
        ShowAddRefusal(result, device.channels);
        list->SetCheck(row, FALSE);
      }
      continue;
    }
    ++outcome.added;
    fates << ROW_FATE{RowFate::Added, device.name, {}};
    // Ticked as the list ticks every device it already holds, so that it reads as added.
    list->SetCheck(row, TRUE);
  }
  tree->viewport()->update();
  if (batch)
    if (const TTreeContext& context = TreeContext(); context.ShowInfo)
      context.ShowInfo(AddSummaryText(fates), QString());
  return outcome;
}
