/*
 * Carries a device entered in a form from its text fields to the call that stores it.
 * AddTypedDevice is the main path: it finds the enclosing area, checks the channel count, lets
 * DecideNewDeviceType settle the type through the platform or the login probes, and passes the
 * filled NEW_DEVICE to AddNewDevice. The network steps go through RunWithBusyNote, whose optional
 * result may be empty and is then treated as no answer. The other functions build message texts
 * and supply the duplicate look-ups for the form's checks.
 */
#include "devadmin/DeviceAddSteps.h"

#include "adapters/LoginProbes.h"
#include "adapters/OnvifSdk.h"
#include "devadmin/DeviceDomainInfo.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/ServerScanfDlg.h"
#include "device/DeviceBase.h"
#include "device/TreeContext.h"
#include "device/tree/BaseTree.h"
#include "events/DiskRules.h"
#include "events/RecordServices.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "platform/Format.h"
#include "widgets/BusyWork.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SortListCtrl.h"

#include <QLocale>

namespace {

int PlatformLanguageIndex() { return QLocale().language() == QLocale::Chinese ? 0 : 1; }

void ShowMessage(int text, int caption) { ShowFormMessage(text, caption); }

// Ticks the selected row of the LAN search list of the container that holds the tree; false
// when no row is selected.
bool TickSelectedSearchRow(const TBaseTree* tree) {
  // Climbs the parent widgets and stops at the first TDeviceMngDlg. A tree outside such a
  // container, or a container without its add page or search page, gives false just as a missing
  // selection does.
  for (QWidget* w = tree ? tree->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* container = qobject_cast<TDeviceMngDlg*>(w)) {
      auto* search = container->DeviceAdd()
                         ? qobject_cast<TServerScanfDlg*>(container->DeviceAdd()->Page(0))
                         : nullptr;
      CSortListCtrl* list = search ? search->ResultList() : nullptr;
      const int row = list ? list->GetNextSelectedItem() : -1;
      if (row < 0)
        return false;
      list->SetCheck(row, TRUE);
      return true;
    }
  return false;
}

} // namespace

QString OperationText(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

QString OperationLine(int code, const QString& detail) {
  return OperationText(code) + QLatin1Char('\n') + detail;
}

void ShowFormMessage(int text, int caption, int prefix) {
  // The prefix names the field the text is about ("Name: Do not use ...").
  MyMessageBox::Show((prefix ? GetLanText(prefix) + QStringLiteral(": ") : QString()) +
                         GetLanText(text),
                     GetLanText(caption), 0);
}

void LogAndShowInfo(const QString& text) {
  const TTreeContext& context = TreeContext();
  // The two hooks are tested separately, so a context that sets only one of them still gets its
  // half.
  if (context.WriteLog)
    context.WriteLog(text, 1, 10003);
  if (context.ShowInfo)
    context.ShowInfo(text, QString());
}

void ShowFormRefusal(const FORM_REFUSAL& refusal) {
  QString text = (refusal.prefix ? GetLanText(refusal.prefix) + QStringLiteral(": ") : QString()) +
                 GetLanText(refusal.text);
  // The holder goes on a line of its own, inside the holderText sentence when there is one and
  // bare when holderText is 0.
  if (!refusal.holder.isEmpty())
    text += u'\n' + (refusal.holderText
                          ? FormatText(GetLanText(refusal.holderText), refusal.holder)
                          : refusal.holder);
  MyMessageBox::Show(text, GetLanText(refusal.caption), 0);
}

FORM_CONTEXT DevMngFormContext(bool addMode, const QString& keptAddress,
                               const DEVICE_IDENTITY& device) {
  FORM_CONTEXT context;
  context.addMode = addMode;
  context.keptAddress = keptAddress;
  context.keptPort = addMode ? QString() : QString::number(device.port);
  context.editedName = addMode ? QString() : device.name;
  // The name and address look-ups capture this copy by value, so they stay usable after the
  // caller's device is gone. Each replaces only the fields under check and calls
  // StoredDeviceIdentities again every time it runs.
  DEVICE_IDENTITY self = device;
  // A device not stored yet has DevID 0, as in IdentityOfNewDevice; an edited one keeps its own
  // DevID so that it can be told apart from the other devices.
  if (addMode)
    self.devId = 0;
  // Compared as record folders: two names of one folder would mix their recordings.
  context.nameHolder = [self](const QString& name) {
    DEVICE_IDENTITY candidate = self;
    candidate.name = name;
    return IdentityHolderSentence(JudgeDeviceName(candidate, StoredDeviceIdentities()));
  };
  context.folderHolder = [](const QString& name, const QString& address, const QString& port) {
    return OccupiedDeviceFolder(name, address, port.toInt());
  };
  context.addressHolder = [self](const QString& address, const QString& port) {
    DEVICE_IDENTITY candidate = self;
    candidate.address = address;
    candidate.port = port.toInt();
    return IdentityHolderSentence(
        JudgeCamera(candidate, StoredDeviceIdentities(), DefaultIdentityResolver()));
  };
  return context;
}

// The search starts at the current node itself, so a selected area is its own answer. *node is
// written only when an area is found, so callers should initialise it.
CDeviceBase* EnclosingArea(const TBaseTree* tree, HTREEITEM* node) {
  for (HTREEITEM item = tree ? tree->GetCurrentItem() : nullptr; item; item = item->parent())
    if (CDeviceBase* object = TBaseTree::ItemObject(item); object && object->IsRegion()) {
      if (node)
        *node = item;
      return object;
    }
  return nullptr;
}

// Only a result of exactly 1 counts as a successful login. The TUTK P2P and Glnk probes take no
// port, and the ONVIF probe gets a service address built from host and port.
bool RunDeviceProbe(LoginProbe probe, const NEW_DEVICE& d) {
  switch (probe) {
  case LoginProbe::HiDvr: return TestLoginHiDvr(d.host, d.port, d.user, d.password) == 1;
  case LoginProbe::Zelk: return TestLoginZELK(d.host, d.port, d.user, d.password) == 1;
  case LoginProbe::TutkP2P: return TestLoginTUTKP2P(d.host, d.user, d.password) == 1;
  case LoginProbe::Glnk: return TestLoginGlnk(d.host, d.user, d.password) == 1;
  case LoginProbe::Onvif:
    return TestLoginOnvif(OnvifServiceAddress(d.host, d.port), d.user, d.password) == 1;
  }
  return false;
}

PLATFORM_ANSWER AskPlatform(QWidget* parent, const QString& address, bool askOwn, bool* own,
                            QString* p2pId) {
  struct ANSWER {
    bool own = false;
    int result = 0;
    DeviceDomainInfo info{};
  };
  const QByteArray domain = address.toUtf8();
  const int language = PlatformLanguageIndex();
  // The worker gets copies of the domain and the flags and returns everything in ANSWER, so it
  // holds no reference to the caller's arguments.
  const std::optional<ANSWER> answer =
      RunWithBusyNote<ANSWER>(parent, kNetworkStepDeadlineMs, [domain, askOwn, language] {
        ANSWER a;
        // Without askOwn the domain counts as the platform's own and the device query is made at
        // once; with askOwn a foreign domain skips that query and result stays 0.
        a.own = !askOwn || IsOwnPlatformDomain(domain.constData(), language);
        if (a.own)
          a.result = GetDeviceInfoByDomain(domain.constData(), &a.info);
        return a;
      });
  PLATFORM_ANSWER platform;
  if (own)
    *own = answer && answer->own;
  // A failed look-up returns the default PLATFORM_ANSWER and leaves *p2pId untouched, although
  // *own has already been set.
  if (!answer || answer->result != 1)
    return platform;
  platform.answered = true;
  platform.status = QString::fromUtf8(answer->info.Status);
  platform.p2pType = answer->info.P2PType;
  platform.dataPort = answer->info.DataPort;
  if (p2pId && answer->info.P2PSupport)
    *p2pId = QString::fromUtf8(answer->info.P2PID);
  return platform;
}

TYPE_DECISION DecideNewDeviceType(QWidget* parent, NEW_DEVICE* device, AddressKind kind,
                                  int comboType, const DeviceProbe& probe, bool wizard) {
  TYPE_QUERY query;
  query.kind = kind;
  query.comboType = comboType;
  query.wizard = wizard;
  // This may fill device->p2pId, so it has to come before the device is copied for the worker;
  // otherwise the probes would not see the id.
  if (kind != AddressKind::Ip)
    query.platform = AskPlatform(parent, device->host, true, &query.ownPlatform, &device->p2pId);
  // Neither an IP address nor an own domain that the platform answered for needs a login probe, so
  // the decision is made here with query.probe left unset.
  if (kind == AddressKind::Ip || (query.ownPlatform && query.platform.answered))
    return DecideDeviceType(device->host, query);
  // The probes run one after the other on the worker, in their order.
  const std::optional<TYPE_DECISION> probed = RunWithBusyNote<TYPE_DECISION>(
      parent, kNetworkStepDeadlineMs, [query, probe, d = *device]() mutable {
        // The probe is bound inside the worker because it refers to the worker's own copies of
        // probe and device. An empty DeviceProbe answers false for every protocol.
        query.probe = [&probe, &d](LoginProbe p) { return probe && probe(p, d); };
        return DecideDeviceType(d.host, query);
      });
  return probed.value_or(TYPE_DECISION{});
}

CIDevice* AddTypedDevice(QWidget* parent, TBaseTree* tree, const TYPED_DEVICE& typed,
                         const DeviceProbe& probe,
                         const std::function<void(const QString& text)>& log) {
  if (!tree || !tree->GetCurrentItem()) {
    log(OperationLine(10101, GetLanText(10864)));
    ShowMessage(10864, 10122);
    return nullptr;
  }
  HTREEITEM areaNode = nullptr;
  CDeviceBase* area = EnclosingArea(tree, &areaNode);
  bool number = false;
  const uint channels = typed.channels.toUInt(&number);
  // toUInt fails on text and on negative numbers, so 0 to 32 pass, while "33" and "-1" are
  // refused. This test precedes the area test, so a bad count is reported first when both are
  // wrong.
  if (!number || channels > uint(kMaxDeviceChannels)) {
    ShowMessage(10061, 10060);
    return nullptr;
  }
  if (!area) {
    ShowMessage(10864, 10122);
    return nullptr;
  }

  NEW_DEVICE device;
  device.areaId = int(area->GetDevID());
  device.name = typed.name;
  device.host = typed.address;
  // Port text that is not a number becomes 0 here without a message.
  device.port = typed.port.toInt();
  device.httpPort = typed.httpPort.toInt();
  device.channels = int(channels);
  device.devModel = typed.devModel;
  device.user = typed.user;
  device.password = typed.password;
  device.mac = typed.mac;
  const TYPE_DECISION decision =
      DecideNewDeviceType(parent, &device, typed.kind, typed.comboType, probe, typed.wizard);
  // An unknown domain is reported only through log, with no message box, unlike the other refusals
  // here.
  if (decision.outcome == TypeOutcome::UnknownDomain) {
    log(FormatText(u"%s\n%s %s", OperationText(10101), typed.address, GetLanText(11214)));
    return nullptr;
  }
  if (decision.outcome == TypeOutcome::NotAnAddress) {
    ShowMessage(11641, 10060);
    return nullptr;
  }
  device.type = decision.type;
  device.hostKind = decision.hostKind;
  // A data port from the decision replaces the typed one: typed 8200 with dataPort 9000 stores
  // 9000, while dataPort 0 keeps 8200.
  if (decision.dataPort)
    device.port = decision.dataPort;

  AddResult result = AddResult::Added;
  IDENTITY_VERDICT taken;
  // The area is passed as two nodes: GetTreeItem gives its node in the main tree, and areaNode is
  // its node in the tree passed in.
  CIDevice* added =
      AddNewDevice(device, ADD_TARGET{area->GetTreeItem(), tree, areaNode}, &result, &taken);
  if (result != AddResult::Added) {
    ShowAddRefusal(result, device.channels, taken);
    return nullptr;
  }
  // The log entry depends on the tick: a device added while no search row is selected is stored
  // and returned without one.
  if (added && TickSelectedSearchRow(tree))
    log(FormatText(u"%s\n%s (%s_%d)", OperationText(10101), device.name, device.host, device.port));
  return added;
}
