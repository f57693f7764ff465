/*
 * Drives the form that adds, edits and deletes devices and gives access to the area commands of
 * the device tree. ShowDevice fills m_fields for a new, a found or a stored device and
 * WriteControls puts them on screen; OnOK reads them back, validates them and goes on to
 * AddNewDevice or EditDevice. m_bAddMode chooses between those two and also turns the delete
 * button into a cancel button. m_saved keeps the values last loaded or stored, so that EditDevice
 * can tell what changed. Each button command checks the device-management right first.
 */
#include "devadmin/ServerInfoDlg.h"

#include "adapters/LoginProbes.h"
#include "devadmin/DeviceAddSteps.h"
#include "devadmin/DeviceDomainInfo.h"
#include "devadmin/DeviceLoginDefaults.h"
#include "devadmin/FoundDeviceRules.h"
#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/DeviceRight.h"
#include "device/tree/TreeNodeOps.h"
#include "events/DeviceFolders.h"
#include "events/DiskServer.h"
#include "events/RecordServices.h"
#include "foundation/DbHelpers.h"
#include "foundation/FileSystem.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/GroupTreeDlg.h"
#include "platform/Format.h"
#include "widgets/BusyWork.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLabel* Label(QWidget* parent, int id, int textId) {
  auto* label = CreateControl<QLabel>(parent, id);
  label->setText(GetLanText(textId));
  return label;
}

QPushButton* Button(QWidget* parent, int id, int textId) {
  auto* button = CreateControl<QPushButton>(parent, id);
  button->setText(GetLanText(textId));
  return button;
}

} // namespace

TServerInfoDlg::TServerInfoDlg(QWidget* parent) : QWidget(parent), m_probe(RunDeviceProbe) {
  setObjectName(QStringLiteral("TServerInfoDlg"));
  m_background.load(Skin::MainPath(QStringLiteral("setup_bg2.png")));
  // The controls must exist before ShowDevice, which writes into them without checking for null.
  BuildControls();
  ShowDevice(nullptr, 0);
}

void TServerInfoDlg::BuildControls() {
  m_name = CreateControl<QLineEdit>(this, IDC_NAME);
  m_name->setMaxLength(kDeviceNameEditMax);
  m_address = CreateControl<QLineEdit>(this, IDC_ADDRESS);
  m_ip = CreateControl<QLineEdit>(this, IDC_IP);
  // Limits typing to four groups of up to three digits. It also lets "999" or an unfinished "10."
  // through, so the address still has to pass Validate.
  m_ip->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), m_ip));
  m_port = CreateControl<QLineEdit>(this, IDC_PORT);
  m_user = CreateControl<QLineEdit>(this, IDC_USER);
  m_user->setMaxLength(kDeviceUserMax);
  m_password = CreateControl<QLineEdit>(this, IDC_PASSWORD);
  m_password->setMaxLength(kDevicePasswordMax);
  m_password->setEchoMode(QLineEdit::Password);
  m_channels = CreateControl<QLineEdit>(this, IDC_CHANNELS);
  m_area = CreateControl<QLineEdit>(this, IDC_AREA);
  m_area->setEnabled(false);
  m_protocol = CreateControl<QComboBox>(this, IDC_PROTOCOL);
  // The order matters: the index is turned into a device type and back by ProtocolTypeOfIndex and
  // ProtocolIndexOfType, and the code below selects entry 3 directly for type 256.
  for (int textId : {11236, 11237, 11238, 11239, 11268, 11269})
    m_protocol->addItem(GetLanText(textId));
  m_protocol->setCurrentIndex(0);
  // Only the operator's choice: a found or stored device's own values stay.
  connect(m_protocol, &QComboBox::activated, this, &TServerInfoDlg::OnSelectProtocol);
  m_kindIp = CreateControl<QRadioButton>(this, IDC_KIND_IP);
  m_kindIp->setText(GetLanText(11226));
  m_kindDomain = CreateControl<QRadioButton>(this, IDC_KIND_DOMAIN);
  m_kindDomain->setText(GetLanText(11225));
  m_kindP2P = CreateControl<QRadioButton>(this, IDC_KIND_P2P);
  m_kindP2P->setText(GetLanText(11227));
  // The group makes the three kinds exclusive, so checking one unchecks the others.
  auto* kinds = new QButtonGroup(this);
  for (QRadioButton* radio : {m_kindIp, m_kindDomain, m_kindP2P})
    kinds->addButton(radio);
  connect(m_kindIp, &QRadioButton::clicked, this, &TServerInfoDlg::OnSelectIpAddress);
  connect(m_kindDomain, &QRadioButton::clicked, this, &TServerInfoDlg::OnSelectDomain);
  connect(m_kindP2P, &QRadioButton::clicked, this, &TServerInfoDlg::OnSelectP2P);
  m_ipLabel = Label(this, 1226, 10539);
  m_domainLabel = Label(this, 16194, 11225);
  m_protocolLabel = Label(this, 1236, 11235);

  m_ok = Button(this, IDOK, 10521);
  m_new = Button(this, IDC_NEW, 10043);
  m_delete = Button(this, IDC_DELETE, 10522);
  auto* remote = Button(this, IDC_REMOTE_CONFIG, 10629);
  connect(m_ok, &QPushButton::clicked, this, &TServerInfoDlg::OnOK);
  connect(m_new, &QPushButton::clicked, this, &TServerInfoDlg::OnNewDevice);
  connect(m_delete, &QPushButton::clicked, this, &TServerInfoDlg::OnDeleteDevice);
  connect(remote, &QPushButton::clicked, this, &TServerInfoDlg::OnRemoteConfig);

  auto* device = CreateControl<QGroupBox>(this, 1254);
  device->setTitle(GetLanText(10537));
  auto* grid = new QGridLayout(device);
  int row = 0;
  // Puts a label and its field on the current grid row and moves on to the next. Rows that do not
  // fit this pattern advance the counter themselves.
  const auto add = [&](QWidget* label, QWidget* field) {
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row++, 1);
  };
  auto* kindRow = new QHBoxLayout;
  for (QRadioButton* radio : {m_kindIp, m_kindDomain, m_kindP2P})
    kindRow->addWidget(radio);
  grid->addLayout(kindRow, row++, 0, 1, 2);
  add(m_protocolLabel, m_protocol);
  add(Label(device, 1255, 10538), m_name);
  // The IP and domain variants share the same two cells; SetAddressKind shows one pair and hides
  // the other, so the row counter advances only once.
  grid->addWidget(m_ipLabel, row, 0);
  grid->addWidget(m_domainLabel, row, 0);
  grid->addWidget(m_ip, row, 1);
  grid->addWidget(m_address, row++, 1);
  add(Label(device, 1227, 10540), m_port);
  add(Label(device, 1218, 10546), m_user);
  add(Label(device, 1256, 10543), m_password);
  add(Label(device, 1230, 10541), m_channels);
  add(Label(device, 1165, 10544), m_area);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {m_ok, m_new, m_delete, remote})
    buttons->addWidget(button);
  grid->addLayout(buttons, row++, 0, 1, 2);

  auto* areas = CreateControl<QGroupBox>(this, 16181);
  areas->setTitle(GetLanText(11213));
  auto* areaButtons = new QHBoxLayout(areas);
  const std::pair<int, void (TServerInfoDlg::*)()> areaCommands[] = {
      {IDC_ADD_AREA, &TServerInfoDlg::OnAddArea},
      {IDC_RENAME_AREA, &TServerInfoDlg::OnModifyArea},
      {IDC_DELETE_AREA, &TServerInfoDlg::OnDeleteArea}};
  // The captions have consecutive text ids in the order of the table: 10644, 10645 and 10646.
  // Reordering the table would swap the captions.
  int textId = 10644;
  for (const auto& [id, command] : areaCommands) {
    QPushButton* button = Button(areas, id, textId++);
    connect(button, &QPushButton::clicked, this, command);
    areaButtons->addWidget(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(device);
  layout->addWidget(areas);
  layout->addStretch(1);
  SetAddressKind(AddressKind::Ip, false);
}

void TServerInfoDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  PaintImage(&painter, rect(), &m_background, TRUE);
}

CDeviceBase* TServerInfoDlg::EnclosingArea(HTREEITEM* node) const {
  return ::EnclosingArea(m_tree, node);
}

// Empty when no area encloses the tree's current position.
QString TServerInfoDlg::EnclosingAreaName() const {
  const CDeviceBase* area = EnclosingArea(nullptr);
  return area ? area->GetDeviceName() : QString();
}

// Checks one kind and shows the input that belongs to it; domain and P2P share the m_address
// field. onlyThis also disables the other two kinds, for a device whose kind is given. Passing
// false does not enable them again: ShowNewDevice does that.
void TServerInfoDlg::SetAddressKind(AddressKind kind, bool onlyThis) {
  const bool ip = kind == AddressKind::Ip;
  m_kindIp->setChecked(ip);
  // In an exclusive group the checked button cannot be unchecked directly, so a change away from
  // IP takes effect when one of these two is checked.
  m_kindDomain->setChecked(kind == AddressKind::Domain);
  m_kindP2P->setChecked(kind == AddressKind::P2P);
  if (onlyThis) {
    m_kindIp->setEnabled(ip);
    m_kindDomain->setEnabled(kind == AddressKind::Domain);
    m_kindP2P->setEnabled(kind == AddressKind::P2P);
  }
  m_ipLabel->setVisible(ip);
  m_ip->setVisible(ip);
  m_domainLabel->setVisible(!ip);
  m_address->setVisible(!ip);
  m_protocolLabel->setEnabled(ip);
}

// P2P is the answer whenever neither of the other two is checked.
AddressKind TServerInfoDlg::CheckedKind() const {
  return m_kindIp->isChecked()       ? AddressKind::Ip
         : m_kindDomain->isChecked() ? AddressKind::Domain
                                     : AddressKind::P2P;
}

void TServerInfoDlg::OnSelectIpAddress() {
  SetAddressKind(AddressKind::Ip, false);
  // Domain and P2P lock the protocol choice; coming back to IP unlocks it only if OnNewDevice has
  // allowed the choice by setting m_bProtocolCombo.
  m_protocol->setEnabled(m_bProtocolCombo == 1);
}

void TServerInfoDlg::OnSelectDomain() {
  SetAddressKind(AddressKind::Domain, false);
  m_protocol->setEnabled(false);
  // The type goes back to the first entry. A change made by code does not emit activated, so port,
  // user and password keep what was typed.
  m_protocol->setCurrentIndex(0);
}

void TServerInfoDlg::OnSelectP2P() {
  SetAddressKind(AddressKind::P2P, false);
  m_protocol->setEnabled(false);
  m_protocol->setCurrentIndex(0);
}

// The wizard's manual add dialog follows the same rule.
void TServerInfoDlg::OnSelectProtocol() {
  // Replaces port, user and password with the defaults of the chosen type, including anything
  // typed there before.
  const TYPE_DEFAULTS defaults = DefaultsOfType(GetSelectedDeviceType());
  m_port->setText(defaults.port);
  m_user->setText(defaults.user);
  m_password->setText(defaults.password);
}

int TServerInfoDlg::GetSelectedDeviceType() const {
  return ProtocolTypeOfIndex(m_protocol->currentIndex());
}

void TServerInfoDlg::ReadControls() {
  m_fields.name = m_name->text().trimmed(); // the record folder drops outer spaces
  // Only the visible address field counts; text left in the hidden one is ignored. The HTTP port,
  // MAC and area are not read back, so m_fields keeps the values it was filled with.
  m_fields.address = CheckedKind() == AddressKind::Ip ? m_ip->text() : m_address->text();
  m_fields.port = m_port->text();
  m_fields.user = m_user->text();
  m_fields.password = m_password->text();
  m_fields.channels = m_channels->text();
}

// The address goes into the field of the checked kind, so SetAddressKind has to run before this.
// The field of the other kind is left as it was.
void TServerInfoDlg::WriteControls() {
  m_name->setText(m_fields.name);
  (CheckedKind() == AddressKind::Ip ? m_ip : m_address)->setText(m_fields.address);
  m_port->setText(m_fields.port);
  m_user->setText(m_fields.user);
  m_password->setText(m_fields.password);
  m_channels->setText(m_fields.channels);
  m_area->setText(m_fields.area);
  update();
}

// Without a device the form is emptied for a new one. With a device, add mode treats it as a
// search result to be added, and otherwise it is a stored device to be edited. The flag is kept as
// the model that AddNewDevice passes on.
void TServerInfoDlg::ShowDevice(CIDevice* device, int flag) {
  m_nDevModel = flag;
  if (!device)
    ShowNewDevice();
  else if (m_bAddMode)
    ShowFoundDevice(device);
  else {
    // LoadDeviceForEdit takes its device from m_edited, so this has to be set first.
    m_edited = device;
    LoadDeviceForEdit();
    m_ok->setText(GetLanText(10521));
    m_delete->setText(GetLanText(10522));
    m_new->setEnabled(true);
  }
  if (device) {
    m_delete->setEnabled(true);
    m_ok->setEnabled(true);
    // The channel count of a device that is already known is shown but cannot be typed; only the
    // empty form lets the operator enter it.
    m_channels->setEnabled(false);
  }
  WriteControls();
}

void TServerInfoDlg::ShowNewDevice() {
  // Resetting the whole structure also drops the HTTP port and MAC of the device shown before,
  // which have no control of their own and would otherwise be stored with the new one.
  m_fields = FIELDS{};
  m_fields.user = DefaultDeviceUser();
  m_fields.password = DefaultDevicePassword();
  m_fields.area = EnclosingAreaName();
  // Both fields are cleared because WriteControls later writes only the one of the checked kind.
  m_ip->clear();
  m_address->clear();
  m_name->setFocus();
  m_channels->setEnabled(true);
  // The captions follow the mode, since in add mode the same two buttons mean add and cancel.
  m_ok->setText(GetLanText(10584));
  m_delete->setText(GetLanText(10294));
  m_new->setEnabled(false);
  m_delete->setEnabled(true);
  m_ok->setEnabled(true);
  // Undoes the locking that SetAddressKind did for a found or stored device.
  for (QRadioButton* radio : {m_kindIp, m_kindDomain, m_kindP2P})
    radio->setEnabled(true);
  m_protocol->setEnabled(true);
  m_protocol->setCurrentIndex(0);
}

void TServerInfoDlg::ShowFoundDevice(CIDevice* device) {
  const int type = device->GetDevType();
  m_fields.area = EnclosingAreaName();
  m_fields.address = device->GetHostName();
  m_fields.port = QString::number(device->GetRTSPPort());
  m_fields.user = device->GetUserNameW();
  m_fields.password = device->GetPassword();
  m_fields.channels = QString::number(device->GetChannelCount());
  m_fields.httpPort = QString::number(device->GetHTTPPort());
  m_fields.mac = device->GetDeviceData().Mac;
  m_protocol->setCurrentIndex(ProtocolIndexOfType(type == 64 ? -1 : type, 0));
  // The suggestion is made from the host name, before the address of a type 256 device is replaced
  // by its P2P id below.
  m_fields.name = SuggestedDeviceName(type, m_fields.address, int(device->GetRTSPPort()),
                                      int(device->GetHTTPPort()));
  // Type 256 is never shown as an IP device, even when its host is a dotted address: it gets the
  // domain kind, protocol entry 3 and its P2P id as address. A device of another type with a host
  // name gets the domain kind and entry 0.
  if (type != 256 && IsDottedAddress(m_fields.address)) {
    SetAddressKind(AddressKind::Ip, true);
  } else {
    SetAddressKind(AddressKind::Domain, true);
    m_protocol->setCurrentIndex(type == 256 ? 3 : 0);
    if (type == 256)
      m_fields.address = device->GetDeviceData().P2PID;
  }
  m_protocol->setEnabled(false);
  m_ok->setText(GetLanText(10584));
  m_delete->setText(GetLanText(10294));
  m_new->setEnabled(false);
}

// Fills the form from the device's database row, except for the address, which comes from the
// device object. The kind and protocol are then locked, so an edit cannot switch them by hand.
void TServerInfoDlg::LoadDeviceForEdit() {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [DevMng] where DevID = ?"),
                                   {m_edited->GetDevID()});
  int areaId = 0;
  if (!rs.IsEOF()) {
    const auto text = [&rs](const char* column) { return VariantToString(rs.Field(column)); };
    m_fields.name = text("ServerName");
    m_fields.address = text("DevIP");
    m_fields.port = text("DevPort");
    m_fields.user = text("LoginName");
    m_fields.password = text("LoginPsw");
    m_fields.channels = text("ChannelNum");
    m_fields.httpPort = text("HttpPort");
    m_fields.mac = text("Mac");
    areaId = VariantToInt(rs.Field("AreaID"));
  }
  const int type = m_edited->GetDevType();
  const QString host = m_edited->GetHostName();
  if (type != 256 && IsDottedAddress(host)) {
    SetAddressKind(AddressKind::Ip, true);
    m_protocol->setCurrentIndex(ProtocolIndexOfType(type, m_protocol->currentIndex()));
  } else {
    // Reached by type 256 and by hosts that are not dotted addresses. Among these only type 128
    // counts as P2P.
    SetAddressKind(type == 128 ? AddressKind::P2P : AddressKind::Domain, true);
    if (type == 256)
      m_protocol->setCurrentIndex(3);
  }
  m_fields.address = host;
  m_protocol->setEnabled(false);
  // The reference for EditDevice: a differing name moves the folders, and a differing address,
  // port or login renews the connection. It is taken after the address was set from the device, so
  // that an untouched form compares as equal.
  m_saved = m_fields;
  m_fields.area = GetFieldTextByKey("AreaMng", "AreaName", "AreaID", areaId);
}

void TServerInfoDlg::OnNewDevice() {
  if (!CheckDeviceRight(this))
    return;
  // From here until the mode is cancelled, a device passed to ShowDevice is taken as one to be
  // added, not edited.
  m_bAddMode = 1;
  m_bProtocolCombo = 1;
  ShowDevice(nullptr, 0);
}

void TServerInfoDlg::ShowMessage(int text, int caption, int prefix) {
  ShowFormMessage(text, caption, prefix);
}

void TServerInfoDlg::Log(const QString& text) { LogAndShowInfo(text); }

// Checks m_fields and, when they are refused, shows the reason and moves the focus. The caller
// only has to look at the result's text: 0 means accepted. keptAddress is the address from before
// the controls were read.
FORM_REFUSAL TServerInfoDlg::Validate(const QString& keptAddress) {
  DEVICE_IDENTITY device{0, QString(), GetSelectedDeviceType(), QString(), 0};
  // An edited device is identified by its id and its values from m_saved, not by the fields just
  // read, which may already hold a new name or address. A new device has id 0 and an empty name.
  if (!m_bAddMode && m_edited)
    device = {int(m_edited->GetDevID()), m_saved.name, m_edited->GetDevType(), m_saved.address,
              m_saved.port.toInt()};
  FORM_CONTEXT context = DevMngFormContext(m_bAddMode, keptAddress, device);
  context.ipKind = CheckedKind() == AddressKind::Ip;
  DEVICE_FORM_FIELDS fields{m_fields.name, m_fields.address,  m_fields.port,    m_fields.httpPort,
                            m_fields.user, m_fields.password, m_fields.channels};
  const FORM_REFUSAL refusal = ValidateForm(fields, context);
  if (refusal.text) {
    if (refusal.focus)
      if (QWidget* control = GetControl(this, refusal.focus))
        control->setFocus();
    ShowFormRefusal(refusal);
    // Some refusals put the earlier address back, both in m_fields and on screen. The other
    // entries stay as typed.
    if (refusal.restoreAddress) {
      m_fields.address = keptAddress;
      WriteControls();
    }
  }
  return refusal;
}

void TServerInfoDlg::OnOK() {
  if (!CheckDeviceRight(this))
    return;
  // A disabled button takes no second click while the checks and queries below run; it is enabled
  // again whatever their outcome.
  m_ok->setEnabled(false);
  // Copied before ReadControls overwrites it, because Validate may have to restore it.
  const QString kept = m_fields.address;
  ReadControls();
  if (!Validate(kept).text) {
    if (m_bAddMode)
      AddNewDevice();
    else
      EditDevice();
  }
  m_ok->setEnabled(true);
}

// True tells the caller to stop; the reason has then been logged with the address. Any other
// outcome passes without a message.
bool TServerInfoDlg::RefuseUnknownDomain(int operation, const TYPE_DECISION& decision) {
  if (decision.outcome != TypeOutcome::UnknownDomain)
    return false;
  Log(FormatText(u"%s\n%s %s", OperationText(operation), m_fields.address, GetLanText(11214)));
  return true;
}

// Joins what the operator typed with what only the search knew: the HTTP port and MAC come from
// ShowFoundDevice and are blank for a device entered by hand.
void TServerInfoDlg::AddNewDevice() {
  TYPED_DEVICE typed{m_fields.name,     m_fields.address, m_fields.port,     m_fields.httpPort,
                     m_fields.channels, m_fields.user,    m_fields.password, m_fields.mac};
  typed.devModel = m_nDevModel;
  typed.kind = CheckedKind();
  typed.comboType = GetSelectedDeviceType();
  m_lastAdded =
      AddTypedDevice(this, m_tree, typed, m_probe, [this](const QString& text) { Log(text); });
}

// Stores the edited values step by step: the database row first, then the device object and its
// node, the folders named after the device, the login, and last the trees and open channels.
// m_saved must keep the old values until all of these have compared against it.
void TServerInfoDlg::EditDevice() {
  const CDeviceBase* selected = m_tree ? TBaseTree::ItemObject(m_tree->GetCurrentItem()) : nullptr;
  // The tree's selection must be a device as well, not an area or a camera. This also covers a
  // missing tree, so m_tree can be used without a check further down.
  if (!m_edited || !selected || selected->IsRegion() || selected->IsCamera()) {
    Log(OperationLine(10103, GetLanText(10865)));
    return ShowMessage(10865, 10122);
  }
  TYPE_QUERY query;
  // Only a domain name needs the platform query; a dotted address is decided without it.
  if (!IsDottedAddress(m_fields.address))
    query.platform = AskPlatform(this, m_fields.address, false, nullptr, nullptr);
  const TYPE_DECISION decision = DecideEditedType(m_fields.address, m_edited->GetDevType(), query);
  if (RefuseUnknownDomain(10103, decision))
    return;
  // The row is written before anything in memory, so a failed update leaves the device, the tree
  // and m_saved as they were.
  if (!ExecuteSql(QStringLiteral("update DevMng set ServerName = ?, DevIP = ?, DevPort = ?, "
                                 "HttpPort = ?, nType = ?, LoginName = ?, LoginPsw = ? "
                                 "where DevID = ?"),
                  {m_fields.name, m_fields.address, m_fields.port, m_fields.httpPort,
                   QString::number(decision.type), m_fields.user, m_fields.password,
                   m_edited->GetDevID()}))
    return;
  // The name is left out on purpose of this comparison: a mere rename neither resets the login
  // state nor reopens the channels.
  const bool linkChanged = m_fields.address != m_saved.address || m_fields.port != m_saved.port ||
                           m_fields.user != m_saved.user || m_fields.password != m_saved.password ||
                           m_fields.httpPort != m_saved.httpPort;
  // With a cache, the node's refresh reads the row back: the login thread reads the address and
  // the login during its passes, and the cache rewrites them between two passes.
  TDeviceCache* cache = GetDeviceCache();
  if (!cache) {
    m_edited->SetDeviceName(m_fields.name);
    m_edited->SetHostName(m_fields.address);
    m_edited->SetHTTPPort(m_fields.httpPort.toInt());
    m_edited->SetRTSPPort(m_fields.port.toInt());
    m_edited->SetUserName(m_fields.user);
    m_edited->SetPassword(m_fields.password);
  }
  m_edited->SetMac(m_fields.mac);
  RefreshDeviceNode(m_edited);
  // Its recordings and pictures are kept in folders of its name: they follow it.
  for (const QString& kept : MoveRenamedDeviceFolders(m_edited, m_saved.name))
    Log(FormatText(u"%s\n%s", OperationLine(10103, m_fields.name), WriteProblem(kept)));
  // Folder names are compared, not device names, as two names may lead to the same folder. When
  // they differ, each recording disk that is absent now gets its own message with the old folder
  // name.
  if (DeviceFolderName(m_fields.name) != DeviceFolderName(m_saved.name))
    for (const QString& disk : AbsentRecordDisks(TDiskServer::Instance().GetRecordOptions()))
      Log(FormatText(u"%s\n%s", OperationLine(10103, m_fields.name),
                     FormatText(GetLanText(13623), disk, DeviceFolderName(m_saved.name))));
  if (cache) {
    // The login state is reset before the thread is started, and only for a changed link; after a
    // rename the device keeps its state.
    if (linkChanged)
      m_edited->SetLogined(0);
    cache->StartLoginThread(m_edited);
  }
  // The group tree may show the name too, so it is refilled below even when this node needs no new
  // text.
  if (m_fields.name != m_saved.name)
    if (HTREEITEM node = m_tree->FindItemByObject(nullptr, m_edited))
      node->setText(0, m_fields.name);
  if (CGroupTreeDlg* groups = GetGroupTreeDlg())
    groups->RefillGroupTree();
  if (linkChanged)
    ReopenDeviceChannels(m_edited->GetDevID());
  // The stored values become the new reference, so pressing OK again without a change finds the
  // link and the name unchanged.
  m_saved = m_fields;
  Log(OperationLine(
      10103, FormatText(u"%s (%s_%d)", m_fields.name, m_fields.address, m_fields.port.toInt())));
}

// In add mode this only cancels: nothing is deleted, the captions go back, and OK and delete stay
// disabled until ShowDevice enables them. Otherwise the device selected in the tree is deleted,
// and the form is emptied if no sibling stood before it.
void TServerInfoDlg::OnDeleteDevice() {
  if (!CheckDeviceRight(this))
    return;
  if (m_bAddMode) {
    m_bAddMode = 0;
    m_new->setEnabled(true);
    m_delete->setEnabled(false);
    m_ok->setEnabled(false);
    m_ok->setText(GetLanText(10521));
    m_delete->setText(GetLanText(10522));
    return;
  }
  const CDeviceBase* object = m_tree ? TBaseTree::ItemObject(m_tree->GetCurrentItem()) : nullptr;
  if (!object)
    return Log(OperationLine(10101, GetLanText(11050)));
  if (object->IsRegion() || object->IsCamera())
    return ShowMessage(10865, 10122);
  HTREEITEM item = m_tree->GetCurrentItem();
  // Has to be found out before the deletion, which removes the item. The first device of an area
  // has index 0 and gives false, the third has index 2 and gives true; an item without a parent
  // also gives false.
  const bool hasPrevious = item->parent() && item->parent()->indexOfChild(item) > 0;
  m_tree->DeleteSelectedDevice();
  // The object may be gone by now, so its pointer is only compared from here on and must not be
  // followed.
  if (m_tree->FindItemByObject(nullptr, object))
    return; // not confirmed
  // The tree's selection of the sibling has made it the edited device already.
  if (m_edited == object)
    m_edited = nullptr;
  // With a previous sibling the tree's new selection has already filled the form, and emptying it
  // would wipe that.
  if (!hasPrevious)
    ShowDevice(nullptr, 0);
}

void TServerInfoDlg::OnAddArea() {
  if (!CheckDeviceRight(this))
    return;
  // The three area commands work on the tree's current item, not on the device in the form. An
  // empty selection, a device or a camera is refused with the same message.
  CDeviceBase* object = m_tree ? TBaseTree::ItemObject(m_tree->GetCurrentItem()) : nullptr;
  if (!object || !object->IsRegion())
    return ShowMessage(10864, 10122);
  m_tree->AddArea(object);
}

void TServerInfoDlg::OnModifyArea() {
  if (!CheckDeviceRight(this))
    return;
  CDeviceBase* object = m_tree ? TBaseTree::ItemObject(m_tree->GetCurrentItem()) : nullptr;
  if (!object || !object->IsRegion())
    return ShowMessage(10864, 10122);
  m_tree->RenameArea(object);
}

void TServerInfoDlg::OnDeleteArea() {
  if (!CheckDeviceRight(this))
    return;
  CDeviceBase* object = m_tree ? TBaseTree::ItemObject(m_tree->GetCurrentItem()) : nullptr;
  if (!object || !object->IsRegion())
    return ShowMessage(10864, 10122);
  m_tree->DeleteArea(object);
}

void TServerInfoDlg::OnRemoteConfig() {
  if (!CheckDeviceRight(this))
    return;
  // The tree opens the configuration by its own selection. Nothing from the form is passed on, so
  // values typed but not yet stored have no effect.
  if (m_tree)
    m_tree->RemoteConfig();
}

void TServerInfoDlg::ResetLoginDefaults() {
  // An IP device gets 16 channels and the recorder password, the other kinds 1 channel and the
  // device password; port 8200 is the same for both. The user name is not changed.
  const bool ip = CheckedKind() == AddressKind::Ip;
  m_fields.channels = ip ? QStringLiteral("16") : QStringLiteral("1");
  m_fields.password = ip ? DefaultRecorderPassword() : DefaultDevicePassword();
  m_fields.port = QStringLiteral("8200");
  // Writes all of m_fields, not just these three, so text typed since the last ReadControls is
  // replaced as well.
  WriteControls();
}
