/*
 * Walks the checked rows of the search page's result list and takes them one at a time through a
 * chain of checks: already stored, address clash, subnet, login, and at last the addition itself.
 * VisitRow drives the chain and hands over to MoveIntoSubnet, HandToCorrection or AddFound with
 * AfterAdd. Their return value says whether the batch goes on with the next row or ends, and they
 * leave the row's outcome in m_fate, which Run collects for the closing notice. The subnet test,
 * the echo, the question about a move and the login go through hooks, which can be replaced before
 * Run.
 */
#include "wizard/WizardBatchAdd.h"

#include "adapters/ZelkSearch.h"
#include "devadmin/AddSummary.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/SearchDeviceInfo.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/SystemInfo.h"
#include "platform/Format.h"
#include "widgets/BusyWork.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SortListCtrl.h"
#include "wizard/SetupWizardSearchDev.h"
#include "wizard/WizardAddresses.h"

#include <QPushButton>
#include <QScreen>

#include <arpa/inet.h>

namespace {

// Host numbers tried for a free address before the device is left where it is.
constexpr int kAddressTries = 8;

// Takes the address as the wizard's number generator makes it, in network order, so no byte swap
// is needed. INET_ADDRSTRLEN covers the longest dotted text with its terminator, so inet_ntop has
// no reason to return null here.
QString DottedText(std::uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  return QString::fromLatin1(inet_ntop(AF_INET, &address, text, sizeof text));
}

QStringList MachineAddresses() {
  std::vector<std::string> local;
  GetLocalIpList(&local);
  QStringList out;
  for (const std::string& a : local)
    out << QString::fromStdString(a);
  return out;
}

// Folds RunLoginRule's result and its error parameter into one value, which is what a worker can
// hand back through RunWithBusyNote.
MANUAL_PROBE_RESULT RunRule(const WizardLoginRule& rule, const QString& host, int port,
                            const QString& service) {
  MANUAL_PROBE_RESULT r;
  r.ok = RunLoginRule(rule, host, port, service, &r.error);
  return r;
}

} // namespace

CWizardBatchAdd::CWizardBatchAdd(CSetupWizardSearchDev* page) : m_page(page) {
  hooks.localAddresses = MachineAddresses;
  // Reads hooks.localAddresses at the time of the call, not here, so replacing that hook alone
  // also changes the outcome of the subnet test.
  hooks.inNetwork = [this](const QString& ip) {
    return IsInLocalSubnet(ip, hooks.localAddresses()) != FALSE;
  };
  hooks.addressInUse = [](const QString& ip) {
    return PingHost(inet_addr(ip.toLatin1().constData())) != FALSE;
  };
  // IDOK is the one answer that counts as consent; closing the box in another way leaves the
  // device where it is.
  hooks.confirmMove = [](const QString& from, const QString& to) {
    return MyMessageBox::Show(FormatText(GetLanText(11780), from, to), GetLanText(10292), 4) ==
           IDOK;
  };
  hooks.probe = RunRule;
}

// The QPointer is null when no login was refused or when the dialog has been destroyed elsewhere,
// and deleting null does nothing.
CWizardBatchAdd::~CWizardBatchAdd() { delete m_correction.data(); }

void CWizardBatchAdd::Info(const QString& text) {
  if (const TTreeContext& context = TreeContext(); context.ShowInfo)
    context.ShowInfo(text, QString());
}

// The button stays disabled until the last row is done, so a second batch cannot be started from
// it while this one shows notes and boxes. Once a row ends the batch, the later checked rows are
// still listed, as NotTried: with rows A, B and C checked and B ending it, the notice gives A's
// and B's own fates and C as not tried.
void CWizardBatchAdd::Run() {
  auto* button =
      m_page->findChild<QPushButton*>(QString::number(CSetupWizardSearchDev::kBatchAddId));
  if (button)
    button->setEnabled(false);
  CSortListCtrl* list = m_page->ResultList();
  bool anyChecked = false;
  for (int row = 0; row < list->GetItemCount(); ++row)
    anyChecked = anyChecked || list->GetCheck(row);
  if (!anyChecked) {
    MyMessageBox::Show(GetLanText(11050), GetLanText(10292), 0);
  } else {
    QList<ROW_FATE> fates;
    bool ended = false;
    for (int row = 0; row < list->GetItemCount(); ++row) {
      if (!list->GetCheck(row))
        continue;
      const QString ip = list->GetItemText(row, 4);
      if (ended) {
        fates << ROW_FATE{RowFate::NotTried, ip, {}};
        continue;
      }
      // Refused without a reason is the starting value, so a path through VisitRow that sets
      // nothing is still reported as not added. The methods below overwrite the fate or fill in
      // the reason.
      m_fate = ROW_FATE{RowFate::Refused, ip, {}};
      ended = VisitRow(row) == Next::End;
      fates << m_fate;
    }
    m_page->RefreshAddedList();
    // A row's own notice is soon replaced by the next: the last one tells every row's fate.
    Info(AddSummaryText(fates));
  }
  if (button)
    button->setEnabled(true);
}

// The order of the checks matters. A stored device is passed over before the address clash is
// looked at, because a clash ends the batch and a stored device does not. The subnet comes before
// the login, as a device that has to move first is not probed in this batch.
CWizardBatchAdd::Next CWizardBatchAdd::VisitRow(int row) {
  CSortListCtrl* list = m_page->ResultList();
  const QString kind = list->GetItemText(row, 1);
  const QString ip = list->GetItemText(row, 4);
  const QString webPort = list->GetItemText(row, 5);
  const QString dataPort = list->GetItemText(row, 6);
  const SearchRowExtra* extra = m_page->RowExtra(row);
  const bool onvif = kind.contains(QLatin1String("ONVIF"));
  // Stays empty for other kinds and for an ONVIF row without an ONVIF entry. The login then falls
  // back to host and port, and the device is stored under its plain address.
  const QString service =
      onvif && extra && extra->kind == SearchRowExtra::Onvif
          ? FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress)
          : QString();
  // An ONVIF device is looked up by its service address. Without one there is nothing to compare,
  // so the row counts as not stored and goes on.
  const bool stored = (!onvif || !service.isEmpty()) &&
                      IsAddressInDevMng(kind, ip, onvif ? service : ip, webPort, dataPort);
  if (stored) {
    m_fate.fate = RowFate::AlreadyThere;
    return Next::Row;
  }
  if (m_page->CountRowsWithAddress(ip, dataPort)) {
    m_fate.reason = GetLanText(11233);
    MyMessageBox::Show(GetLanText(11233), GetLanText(10122), 0);
    list->SetCheck(row, FALSE);
    return Next::End;
  }
  DebugTraceWrite(FormatText(u"Select list index = %d\n", row));
  if (!hooks.inNetwork(ip)) {
    m_fate.reason = FormatText(GetLanText(11295), ip);
    Info(m_fate.reason);
    // The move needs the network settings that came with the search answer; a row without them
    // cannot be moved, and the batch ends.
    if (!extra)
      return Next::End;
    return MoveIntoSubnet(ip, *extra);
  }
  const FOUND_DEVICE_PLAN plan = PlanFoundDevice(kind, ip, webPort, dataPort);
  const auto probe = hooks.probe;
  const int port = dataPort.toInt();
  // The worker gets copies of the hook, the rule and the address, so it refers neither to this
  // object nor to this call's locals. When the step yields no value, a default result stands in
  // for it.
  const MANUAL_PROBE_RESULT login =
      RunWithBusyNote<MANUAL_PROBE_RESULT>(
          m_page, kNetworkStepDeadlineMs,
          [probe, rule = plan.login, ip, port, service] { return probe(rule, ip, port, service); })
          .value_or(MANUAL_PROBE_RESULT{});
  const QString host = service.isEmpty() ? ip : service;
  // A refusal by the device itself is something the operator can correct, so it goes to the
  // dialog. The batch ends there, since a later refused row would refill the same dialog over this
  // one. Other failures, such as an unreachable device, just move on to the next row.
  if (!login.ok && login.error == kLoginRefusedByDevice) {
    m_fate.fate = RowFate::ToManualAdd;
    HandToCorrection(row, kind, plan, host);
    return Next::End;
  }
  if (!login.ok) {
    m_fate.reason = GetLanText(11304);
    Info(m_fate.reason);
    return Next::Row;
  }
  return AddFound(row, plan, host);
}

// The safe form of the re-addressing: the operator agrees to the new address, and an address
// that something answers at is never handed out.
CWizardBatchAdd::Next CWizardBatchAdd::MoveIntoSubnet(const QString& ip,
                                                      const SearchRowExtra& extra) {
  // Starts from the settings the device reported, so that the fields not set below go back to it
  // unchanged.
  NETWORK_MODIFY_INFO net = extra.entry.net;
  QString target;
  const auto inUse = hooks.addressInUse;
  for (int attempt = 0; attempt < kAddressTries && target.isEmpty(); ++attempt) {
    net.ip = m_page->MakeWizardAddress(0);
    net.mask = m_page->MakeWizardAddress(1);
    net.gateway = m_page->MakeWizardAddress(2);
    // Zero means that no address could be made, and further tries would not change that; target
    // stays empty and the row is reported as not moved.
    if (!net.ip)
      break;
    const QString candidate = DottedText(net.ip);
    // No answer from the check counts as taken, so an address of unknown state is not offered to
    // the operator.
    const bool taken = RunWithBusyNote<bool>(m_page, kNetworkStepDeadlineMs, [inUse, candidate] {
                         return inUse(candidate);
                       }).value_or(true);
    if (!taken)
      target = candidate;
  }
  if (target.isEmpty()) {
    m_fate.reason = FormatText(GetLanText(11781), ip);
    Info(m_fate.reason);
    return Next::Row;
  }
  if (!hooks.confirmMove(ip, target)) {
    m_fate.reason = FormatText(GetLanText(11783), ip);
    Info(m_fate.reason);
    return Next::Row;
  }
  // The library takes a pointer to non-const settings, hence the mutable copy owned by the worker.
  // A step that yields no value becomes -1 and is reported like a failure of the library.
  const int result = RunWithBusyNote<int>(m_page, kNetworkStepDeadlineMs, [net]() mutable {
                       return ZELK_ModifyNewWork(&net, 1);
                     }).value_or(-1);
  if (result != 0) {
    m_fate.reason = FormatText(GetLanText(11782), ip);
    Info(m_fate.reason);
  } else {
    // Moved is not added: the row's old address no longer holds, so nothing is stored for it now.
    m_fate.fate = RowFate::Moved;
  }
  return Next::Row;
}

CWizardBatchAdd::Next CWizardBatchAdd::AddFound(int row, const FOUND_DEVICE_PLAN& plan,
                                                const QString& host) {
  if (TQelTree* mainTree = GetQelTree(); mainTree && mainTree->topLevelItemCount() > 0)
    mainTree->setCurrentItem(mainTree->topLevelItem(0));
  TConfigTree* tree = GetConfigTree();
  HTREEITEM areaNode = nullptr;
  CDeviceBase* area = EnclosingArea(tree, &areaNode);
  // Without an area there is no parent for the device, and later rows would meet the same tree, so
  // the batch ends. The box is shown only when nothing is selected in the tree; otherwise the
  // logged notice has to do.
  if (!area) {
    m_fate.reason = GetLanText(10864);
    LogAndShowInfo(OperationLine(10101, GetLanText(10864)));
    if (!tree || !tree->GetCurrentItem())
      MyMessageBox::Show(GetLanText(10864), GetLanText(10122), 0);
    return Next::End;
  }
  CSortListCtrl* list = m_page->ResultList();
  NEW_DEVICE device;
  device.areaId = int(area->GetDevID());
  device.name = plan.name;
  device.host = host;
  device.port = list->GetItemText(row, 6).toInt();
  device.httpPort = list->GetItemText(row, 5).toInt();
  device.type = plan.type;
  device.channels = 1;
  // Stores the login that the probe has just proved, not one read again from the settings.
  device.user = plan.login.user;
  device.password = plan.login.password;
  AddResult result = AddResult::Added;
  IDENTITY_VERDICT taken;
  const CIDevice* added =
      AddNewDevice(device, ADD_TARGET{area->GetTreeItem(), tree, areaNode}, &result, &taken);
  m_fate.reason = AddRefusalText(result, device.channels, taken);
  if (result == AddResult::IdentityTaken) {
    // Its found name or its camera is another device's: not added; the summary names the holder.
    list->SetCheck(row, FALSE);
    return Next::Row;
  }
  // Both channel refusals end the batch, unlike a taken identity, and the row is unticked so that
  // a repeated batch does not meet it again.
  if (result == AddResult::TooManyChannels || result == AddResult::BadChannelCount) {
    ShowAddRefusal(result, device.channels);
    list->SetCheck(row, FALSE);
    return Next::End;
  }
  if (!added)
    return Next::Row; // a type without a class keeps its rows; a database error has been shown
  // Replaces the whole record, which drops the reason set above and names the device instead of
  // its address.
  m_fate = ROW_FATE{RowFate::Added, plan.name, {}};
  return AfterAdd(row, *added);
}

// The users the device was assigned to and its channels, read back: without a user the batch
// ends; a device without a channel row is unticked and ends it.
CWizardBatchAdd::Next CWizardBatchAdd::AfterAdd(int row, const CIDevice& added) {
  // Both early ends leave m_fate at Added, because the device is already stored; they only keep
  // the rows after it from being tried.
  if (GetTableRowCount(QStringLiteral("UserList")) == 0)
    return Next::End;
  if (GetRecordCount(QStringLiteral("SELECT * FROM [ChannelMng] where DevID = ?"),
                     {int(added.GetDevID())}) == 0) {
    m_page->ResultList()->SetCheck(row, FALSE);
    return Next::End;
  }
  return Next::Row;
}

// Opens the correction dialog with the row's data, so that the operator has only the login to put
// right. The dialog is made at the first refusal and reused later; the QPointer makes a new one if
// the old has been destroyed.
void CWizardBatchAdd::HandToCorrection(int row, const QString& kind, const FOUND_DEVICE_PLAN& plan,
                                       const QString& host) {
  Info(GetLanText(11303));
  const CORRECTION_START start = CorrectionStartForKind(kind);
  CSortListCtrl* list = m_page->ResultList();
  _tagDEV_DATA data;
  data.HTTPPort = list->GetItemText(row, 5).toInt();
  data.RTSPPort = list->GetItemText(row, 6).toInt();
  data.DeviceName = plan.name;
  data.HostName = host;
  data.ChannelCount = 1;
  data.UserName = WizardDefaultUser();
  data.Password = start.password;
  data.DevType = start.type;
  // A device object used purely to carry the fields into FillFromDevice. It is not logged in, and
  // it is gone when this method returns.
  CIDevice carrier(&data);
  if (!m_correction) {
    m_correction = new CSetupWizardManualAddServer(m_page);
    // Captures the page and not this object, so the callback does not depend on the batch object.
    m_correction->onAdded = [page = m_page] { page->RefreshAddedList(); };
  }
  m_correction->FillFromDevice(&carrier);
  m_correction->SetMode(CSetupWizardManualAddServer::kCorrectionMode);
  m_correction->adjustSize();
  // Centring needs the final size, so it follows adjustSize. On a 1920 x 1080 area at the origin,
  // a 600 x 400 dialog goes to (959 - 299, 539 - 199), which is (660, 340).
  if (const QScreen* screen = m_page->screen())
    m_correction->move(screen->availableGeometry().center() - m_correction->rect().center());
  // show returns at once, so Run still finishes the batch and gives its notice while the dialog is
  // open.
  m_correction->show();
}
