/*
 * Collects the data of one device, checks it, proves the login and only then adds the device. The
 * controls and m_fields are two copies of the form: filling writes the fields to the controls, and
 * the button reads them back before the checks. A refused check or a failed probe leaves the
 * dialog open. The mode decides whether the checks and the probe take the device type from the
 * protocol list or from the device filled in; filling resets it to manual, so a caller that wants
 * correction sets the mode afterwards.
 */
#include "wizard/SetupWizardManualAddServer.h"

#include "adapters/OnvifSdk.h"
#include "devadmin/DeviceDomainInfo.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/ConfigTree.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "platform/Format.h"
#include "widgets/BusyWork.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "wizard/WizardLoginProbes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Uses only its arguments and no control of the dialog, since ProveLogin runs it on a worker
// thread.
MANUAL_PROBE_RESULT RunManualProbe(ManualProbe choice, const NEW_DEVICE& d) {
  MANUAL_PROBE_RESULT r;
  switch (choice) {
  case ManualProbe::Zelk:
    r.ok = ProbeLoginZELK(d.host, d.port, d.user, d.password, &r.error);
    break;
  case ManualProbe::HiDvr:
    r.ok = ProbeLoginHiDvr(d.host, d.port, d.user, d.password, &r.error);
    break;
  case ManualProbe::Onvif:
    r.ok = ProbeLoginOnvif(OnvifServiceAddress(d.host, d.port), d.user, d.password, &r.error);
    break;
  case ManualProbe::CameraFamily:
    r.ok = ProbeLoginCameraFamily(d.type, d.host, d.port, d.user, d.password, &r.error);
    break;
  case ManualProbe::Platform: {
    DeviceDomainInfo info{};
    const QByteArray domain = d.host.toUtf8();
    if (GetDeviceInfoByDomain(domain.constData(), &info) == 1) {
      if (QString::fromUtf8(info.Status) == QLatin1String("domainnotexist")) {
        r.unknownDomain = true;
        return r;
      }
      if (info.P2PType != 0)
        return r; // a P2P family the wizard cannot prove
      r.ok = ProbeLoginTUTKP2P(QString::fromUtf8(info.P2PID), d.user, d.password, &r.error);
      return r;
    }
    r.ok = ProbeLoginTUTKP2P(d.host, d.user, d.password, &r.error);
    break;
  }
  }
  return r;
}

CSetupWizardManualAddServer::CSetupWizardManualAddServer(QWidget* parent)
    : CFramedDialog(parent), probe(RunManualProbe), typeProbe(RunDeviceProbe) {
  setObjectName(QStringLiteral("CSetupWizardManualAddServer"));
  BuildControls();
  setWindowTitle(GetLanText(11288));
  m_fields.user = m_fields.password = WizardDefaultUser();
  // The controls must exist before this call. Port 8200 and one channel come from the initial
  // values of FIELDS, not from the type defaults.
  WriteControls();
}

void CSetupWizardManualAddServer::BuildControls() {
  auto* group = CreateControl<QGroupBox>(this, 1254);
  group->setTitle(GetLanText(10537));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(10);
  const auto label = [this](int id, int textId) {
    auto* l = CreateControl<QLabel>(this, id);
    l->setText(GetLanText(textId));
    return l;
  };
  const auto edit = [this](int id, int maxLength) {
    auto* e = CreateControl<QLineEdit>(this, id);
    if (maxLength)
      e->setMaxLength(maxLength);
    e->setMinimumWidth(200);
    return e;
  };
  m_kindIp = CreateControl<QRadioButton>(this, IDC_KIND_IP);
  m_kindIp->setText(GetLanText(11226));
  m_kindDomain = CreateControl<QRadioButton>(this, IDC_KIND_DOMAIN);
  m_kindDomain->setText(GetLanText(11225));
  m_kindP2P = CreateControl<QRadioButton>(this, IDC_KIND_P2P);
  m_kindP2P->setText(GetLanText(11227));
  auto* kinds = new QButtonGroup(this);
  auto* kindRow = new QHBoxLayout;
  for (QRadioButton* radio : {m_kindIp, m_kindDomain, m_kindP2P}) {
    kinds->addButton(radio);
    kindRow->addWidget(radio);
  }
  // The type is compared before and after the change of kind. Going from IP with another protocol
  // to a domain sets the list back to its first entry, so the port and login take that type's
  // defaults; when the type stays the same, what the operator typed is kept.
  const auto choose = [this](AddressKind kind) {
    const int type = GetSelectedDeviceType();
    OnSelectKind(kind);
    if (GetSelectedDeviceType() != type)
      ApplyTypeDefaults();
  };
  // The clicked signal comes from the operator, unlike toggled, so the setChecked calls in
  // OnSelectKind do not run this again.
  connect(m_kindIp, &QRadioButton::clicked, this, [choose] { choose(AddressKind::Ip); });
  connect(m_kindDomain, &QRadioButton::clicked, this, [choose] { choose(AddressKind::Domain); });
  connect(m_kindP2P, &QRadioButton::clicked, this, [choose] { choose(AddressKind::P2P); });
  m_kindIp->setChecked(true);

  m_protocolLabel = label(IDC_PROTOCOL_LABEL, 11235);
  m_protocol = CreateControl<QComboBox>(this, IDC_PROTOCOL);
  // The position of each text is the index that ProtocolTypeOfIndex turns into a device type, so
  // the order here must match that function.
  for (int textId : {11236, 11237, 11238, 11239, 11268, 11269})
    m_protocol->addItem(GetLanText(textId));
  // Only the operator's choice: a found device's own values stay.
  connect(m_protocol, &QComboBox::activated, this, [this] { ApplyTypeDefaults(); });
  m_name = edit(IDC_NAME, kDeviceNameEditMax);
  m_addressLabel = label(IDC_ADDRESS_LABEL, 10539);
  m_address = edit(IDC_ADDRESS, 0);
  m_port = edit(IDC_PORT, 5);
  m_channels = edit(IDC_CHANNELS, 2);
  m_user = edit(IDC_USER, kDeviceUserMax);
  m_password = edit(IDC_PASSWORD, kDevicePasswordMax);
  m_password->setEchoMode(QLineEdit::Password);

  int row = 0;
  // The kind radios name themselves; their label stays empty.
  grid->addWidget(CreateControl<QLabel>(this, 1218), row, 0);
  grid->addLayout(kindRow, row++, 1);
  grid->addWidget(m_protocolLabel, row, 0);
  grid->addWidget(m_protocol, row++, 1);
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {label(1255, 10538), m_name}, {m_addressLabel, m_address},
      {label(1227, 10540), m_port}, {label(1230, 10541), m_channels},
      {label(1208, 10546), m_user}, {label(1256, 10543), m_password}};
  for (const auto& [l, e] : rows) {
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row++, 1);
  }

  auto* add = CreateControl<QPushButton>(this, IDC_ADD_CLOSE);
  add->setText(GetLanText(11020));
  // Without this, Enter in an edit field could press the button and start the probe.
  add->setAutoDefault(false);
  connect(add, &QPushButton::clicked, this, &CSetupWizardManualAddServer::OnAddAndClose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(group);
  layout->addLayout(buttons);
  content->adjustSize();
  SetContent(content);
}

void CSetupWizardManualAddServer::OnSelectKind(AddressKind kind) {
  const bool ip = kind == AddressKind::Ip;
  // The radios are in an exclusive group, where the checked one cannot be unchecked directly; it
  // is the setChecked(true) of the chosen kind that clears the old one.
  m_kindIp->setChecked(ip);
  m_kindDomain->setChecked(kind == AddressKind::Domain);
  m_kindP2P->setChecked(kind == AddressKind::P2P);
  m_addressLabel->setText(GetLanText(ip ? 10539 : 11225));
  m_protocolLabel->setEnabled(ip);
  m_protocol->setEnabled(ip);
  // Setting the index by code does not emit activated, so applying the port and login defaults is
  // left to the caller.
  if (!ip)
    m_protocol->setCurrentIndex(0);
}

void CSetupWizardManualAddServer::ApplyTypeDefaults() {
  const TYPE_DEFAULTS defaults = DefaultsOfType(GetSelectedDeviceType());
  m_port->setText(defaults.port);
  m_user->setText(defaults.user);
  m_password->setText(defaults.password);
}

AddressKind CSetupWizardManualAddServer::CheckedKind() const {
  return m_kindIp->isChecked()       ? AddressKind::Ip
         : m_kindDomain->isChecked() ? AddressKind::Domain
                                     : AddressKind::P2P;
}

int CSetupWizardManualAddServer::GetSelectedDeviceType() const {
  return ProtocolTypeOfIndex(m_protocol->currentIndex());
}

// The HTTP port and mac have no control here, so their values in m_fields survive the read.
void CSetupWizardManualAddServer::ReadControls() {
  m_fields.name = m_name->text().trimmed(); // the record folder drops outer spaces
  m_fields.address = m_address->text();
  m_fields.port = m_port->text();
  m_fields.channels = m_channels->text();
  m_fields.user = m_user->text();
  m_fields.password = m_password->text();
}

void CSetupWizardManualAddServer::WriteControls() {
  m_name->setText(m_fields.name);
  m_address->setText(m_fields.address);
  m_port->setText(m_fields.port);
  m_channels->setText(m_fields.channels);
  m_user->setText(m_fields.user);
  m_password->setText(m_fields.password);
}

void CSetupWizardManualAddServer::FillFromDevice(CIDevice* device) {
  m_nMode = kManualMode;
  // Fresh fields drop the values of an earlier device; a null device leaves an empty address, the
  // initial ports and the IP kind.
  m_fields = FIELDS{};
  if (device) {
    m_fields.name = device->GetDeviceName();
    m_fields.address = device->GetHostName();
    m_fields.port = QString::number(device->GetRTSPPort());
    m_fields.user = device->GetUserNameW();
    m_fields.password = device->GetPassword();
    m_fields.channels = QString::number(device->GetChannelCount());
    m_fields.httpPort = QString::number(device->GetHTTPPort());
    m_deviceType = device->GetDevType();
  }
  // The insertion takes the type from the protocol list and the kind: both follow the device,
  // or a recorder found by search would be stored as a device of the system's own.
  OnSelectKind(IsDottedAddress(m_fields.address) || m_fields.address.isEmpty()
                   ? AddressKind::Ip
                   : AddressKind::Domain);
  // Must follow OnSelectKind, which sets the list to its first entry for a domain and would undo
  // this choice.
  m_protocol->setCurrentIndex(ProtocolIndexOfType(m_deviceType, 0));
  WriteControls();
  setWindowTitle(GetLanText(11305));
}

void CSetupWizardManualAddServer::ShowMessage(int text, int caption, int prefix) {
  ShowFormMessage(text, caption, prefix);
}

void CSetupWizardManualAddServer::Log(const QString& text) { LogAndShowInfo(text); }

void CSetupWizardManualAddServer::OnAddAndClose() {
  // The earlier address is saved before ReadControls overwrites it, both for the checks and to
  // restore it after a refusal.
  const QString previous = m_fields.address;
  ReadControls();
  // The list is positional and all its values are texts, so a swap is easy to miss: here the
  // channels come last, while TYPED_DEVICE in AddDevice takes them before the user.
  const DEVICE_FORM_FIELDS fields{m_fields.name,     m_fields.address, m_fields.port,
                                  m_fields.httpPort, m_fields.user,    m_fields.password,
                                  m_fields.channels};
  // The device page's own checks, the address included: an IP address that is none is refused
  // before any probe.
  FORM_CONTEXT context = DevMngFormContext(
      m_nMode == kManualMode, previous,
      {0, QString(), m_nMode == kManualMode ? GetSelectedDeviceType() : m_deviceType, previous,
       m_fields.port.toInt()});
  context.ipKind = CheckedKind() == AddressKind::Ip;
  const FORM_REFUSAL refusal = ValidateForm(fields, context);
  if (refusal.text) {
    if (refusal.focus == 1157)
      m_name->setFocus();
    else if (refusal.focus)
      m_user->setFocus();
    ShowFormRefusal(refusal);
    if (refusal.restoreAddress) {
      // WriteControls writes the whole form back, so the other fields show what was just read, the
      // name without its outer spaces.
      m_fields.address = previous;
      WriteControls();
    }
    return;
  }
  // Nothing is stored unless the login is proved. The onAdded callback runs while the dialog is
  // still open, and accept comes last because it ends the dialog.
  if (!ProveLogin())
    return;
  AddDevice();
  if (onAdded)
    onAdded();
  accept();
}

bool CSetupWizardManualAddServer::ProveLogin() {
  NEW_DEVICE device;
  device.host = m_fields.address;
  device.port = m_fields.port.toInt();
  device.user = m_fields.user;
  device.password = m_fields.password;
  device.type = m_nMode == kManualMode ? GetSelectedDeviceType() : m_deviceType;
  const ManualProbe choice = ChooseManualProbe(m_nMode == kManualMode, m_fields.address,
                                               GetSelectedDeviceType(), m_deviceType);
  // The function object and the device are copied into the task so that the worker does not read
  // members of the dialog. An empty probe gives a default result, which counts as a failed login.
  const auto run = probe;
  const std::optional<MANUAL_PROBE_RESULT> result =
      RunWithBusyNote<MANUAL_PROBE_RESULT>(this, kNetworkStepDeadlineMs, [run, choice, device] {
        return run ? run(choice, device) : MANUAL_PROBE_RESULT{};
      });
  // A missing result becomes a default one with ok false, so it cannot lead to an addition.
  const MANUAL_PROBE_RESULT r = result.value_or(MANUAL_PROBE_RESULT{});
  // Tested before ok, which is false here too; otherwise the operator would get the general login
  // message.
  if (r.unknownDomain) {
    Log(FormatText(u"%s\n%s %s", OperationText(10103), m_fields.address, GetLanText(11214)));
    return false;
  }
  if (!r.ok) {
    const TTreeContext& context = TreeContext();
    if (context.ShowInfo)
      context.ShowInfo(GetLanText(r.error == kLoginRefusedByDevice ? 11303 : 11304), QString());
  }
  return r.ok;
}

void CSetupWizardManualAddServer::AddDevice() {
  TYPED_DEVICE typed{m_fields.name,     m_fields.address, m_fields.port,     m_fields.httpPort,
                     m_fields.channels, m_fields.user,    m_fields.password, m_fields.mac};
  typed.kind = CheckedKind();
  // The type comes from the protocol list in both modes, which is why FillFromDevice sets the list
  // to the found device's type.
  typed.comboType = GetSelectedDeviceType();
  typed.wizard = true;
  m_lastAdded = AddTypedDevice(this, GetConfigTree(), typed, typeProbe,
                               [this](const QString& text) { Log(text); });
}
