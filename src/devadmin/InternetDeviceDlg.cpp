/*
 * Lists the devices that call in through the ZELK listener and passes them on for adding. A record
 * travels from the listener's thread through BackConnectCallback, which queues a parsed copy to
 * the page's thread, to AddBackConnectDevice, which makes the row. A button or a double click then
 * sets m_batch and runs the shared AddFoundDevices, while a single click only fills the
 * container's form. The start and stop buttons follow m_listening, which also decides whether the
 * destructor has a listener to end.
 */
#include "devadmin/InternetDeviceDlg.h"

#include "adapters/DevsimSearch.h"
#include "adapters/ZelkSearch.h"
#include "devadmin/DeviceLoginDefaults.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/LanSearchSettings.h"
#include "devadmin/ServerInfoDlg.h"
#include "device/IDevice.h"
#include "device/tree/DeviceRight.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SortListCtrl.h"

#include <QPushButton>

CInternetDeviceDlg::CInternetDeviceDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(IDD));
  m_list = CreateControl<CSortListCtrl>(this, IDC_LIST);
  m_list->SetHeadings(GetLanText(11820));
  m_list->LoadColumnInfo(kFoundColumnCount);
  m_list->SetCheckBoxes(TRUE);
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OnClickDevice(m_list->indexOfTopLevelItem(item)); });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CInternetDeviceDlg::OnDblClickDevice);
  const auto button = [this](int id, int textId, void (CInternetDeviceDlg::*handler)()) {
    auto* b = CreateControl<QPushButton>(this, id);
    b->setText(GetLanText(textId));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  m_start = button(IDC_START, 11834, &CInternetDeviceDlg::OnStartListen);
  m_stop = button(IDC_STOP, 11835, &CInternetDeviceDlg::OnStopListen);
  m_add = button(IDC_ADD, 11204, &CInternetDeviceDlg::OnAddDevices);
  m_stop->setEnabled(false);
  // Listening for devices and adding them are device management.
  m_start->setEnabled(MayManageDevices());
  m_add->setEnabled(MayManageDevices());
  // This comes last because OnStartListen switches m_start and m_stop, which must exist by then.
  if (GetLanSearchSettings().startNotifyServer && MayManageDevices())
    OnStartListen();
}

CInternetDeviceDlg::~CInternetDeviceDlg() {
  // The listener would call a page that is gone.
  if (m_listening)
    ZELK_StopBackConnectListenEx(this);
}

// The buttons are placed from the right edge inwards. With a width of 800 and short texts each is
// 100 wide: add at 690, stop at 580, start at 470. The list ends 9 pixels above them, and the
// max() calls keep its size from going negative in a tiny window.
void CInternetDeviceDlg::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  m_list->setGeometry(3, 0, std::max(0, w - 6), std::max(0, h - 39));
  int right = w - 10;
  for (QPushButton* b : {m_add, m_stop, m_start}) {
    // An eighth of the width, or what the button's text needs in a longer language.
    const int bw = std::max(w / 8, b->sizeHint().width());
    b->setGeometry(right - bw, h - 30, bw, 25);
    right -= bw + 10;
  }
}

// The page pointer is the one given to ZELK_StartBackConnectListenEx. The record is read as
// kBackConnectSize bytes, so the listener must deliver at least that many.
int CInternetDeviceDlg::BackConnectCallback(void* record, void* page) {
  BACKCONNECT_DEVICE device;
  if (!page || !record ||
      !ParseBackConnectRecord(
          QByteArray(static_cast<const char*>(record), devsim::kBackConnectSize), &device))
    return 0;
  auto* self = static_cast<CInternetDeviceDlg*>(page);
  // The device is captured by value, since the record need not outlive this call. With the page as
  // context object, Qt runs the call on the page's thread and drops it if the page is destroyed
  // first.
  QMetaObject::invokeMethod(
      self, [self, device] { self->AddBackConnectDevice(device); }, Qt::QueuedConnection);
  return 0;
}

void CInternetDeviceDlg::OnStartListen() {
  if (!CheckDeviceRight(this))
    return;
  const int port = GetLanSearchSettings().notifyPort;
  // Any result but 0 is a failure. The buttons and m_listening then keep their state, so the start
  // button can be used again.
  if (ZELK_StartBackConnectListenEx(&CInternetDeviceDlg::BackConnectCallback, this,
                                    static_cast<unsigned short>(port)) != 0) {
    // Not a box: the page starts with the container, before anyone looks at it.
    DebugTrace(u"%s\n", FormatText(GetLanText(11838), port));
    return;
  }
  m_listening = true;
  m_start->setEnabled(false);
  m_stop->setEnabled(true);
}

// Clearing the list also forgets the MACs seen, so a device that calls after a new start gets a
// row again.
void CInternetDeviceDlg::OnStopListen() {
  ZELK_StopBackConnectListenEx(this); // another page's listening goes on
  m_listening = false;
  m_start->setEnabled(true);
  m_stop->setEnabled(false);
  m_list->DeleteAllItems();
}

// The MAC column serves as the key, compared as text in the form MacText writes. Changing that
// format in only one place would let a device be listed twice.
void CInternetDeviceDlg::AddBackConnectDevice(const BACKCONNECT_DEVICE& device) {
  const QString mac = MacText(device.mac);
  for (int row = 0; row < m_list->GetItemCount(); ++row)
    if (m_list->GetItemText(row, kFoundMac) == mac)
      return; // one row per device, however often it calls
  const QStringList texts = BackConnectRowTexts(device, m_list->GetItemCount() + 1);
  m_list->setUpdatesEnabled(false);
  const int row = m_list->AddItem(texts);
  m_list->setUpdatesEnabled(true);
  // The type is derived from the row's own texts, as AddDevices does later, so the lookup asks for
  // the device under the type it would be stored with.
  const int type = BackConnectLogin(texts[kFoundKind], texts[kFoundIp], texts[kFoundDataPort]).type;
  if (FoundCameraHolder(type, texts[kFoundIp], texts[kFoundHttpPort].toInt(),
                        texts[kFoundDataPort].toInt()))
    m_list->SetCheck(row, TRUE);
}

// The button adds the checked rows: m_batch tells AddDevices which of the two ways to take.
void CInternetDeviceDlg::OnAddDevices() {
  if (!CheckDeviceRight(this))
    return;
  m_batch = 1;
  AddDevices();
}

// A double click adds the selected row alone, whatever is checked.
void CInternetDeviceDlg::OnDblClickDevice() {
  if (!CheckDeviceRight(this))
    return;
  m_batch = 0;
  AddDevices();
}

// These rules differ from the defaults: rows sharing an address and data port are not refused, and
// the model is 1. The HTTP port is ignored for the login, and storedAddress stays unset, so the IP
// column is what gets stored.
void CInternetDeviceDlg::AddDevices() {
  FOUND_ADD_RULES rules;
  rules.checkAmbiguous = false;
  rules.devModel = 1;
  rules.login = [](const QString& kind, const QString& ip, const QString& dataPort,
                   const QString&) { return BackConnectLogin(kind, ip, dataPort); };
  ::AddFoundDevices(this, m_list, m_batch == 1, rules);
}

void CInternetDeviceDlg::OnClickDevice(int row) {
  TDeviceMngDlg* container = nullptr;
  // The page may sit several widgets below the container, so the parents are climbed until one has
  // the right type; without one the click does nothing.
  for (QWidget* w = this; w && !container; w = w->parentWidget())
    container = qobject_cast<TDeviceMngDlg*>(w);
  if (row < 0 || !container)
    return;
  TServerInfoDlg* form = container->Form();
  // This device only carries the row's values into the form and ends with this function. The row's
  // data port travels in RTSPPort.
  CIDevice device(nullptr);
  _tagDEV_DATA& data = device.GetDeviceData();
  data.DeviceName = m_list->GetItemText(row, kFoundName);
  data.HostName = m_list->GetItemText(row, kFoundIp);
  data.HTTPPort = m_list->GetItemText(row, kFoundHttpPort).toInt();
  data.RTSPPort = m_list->GetItemText(row, kFoundDataPort).toInt();
  data.ChannelCount = m_list->GetItemText(row, kFoundChannels).toInt();
  data.Mac = m_list->GetItemText(row, kFoundMac);
  data.UserName = DefaultDeviceUser();
  data.Password = DefaultDevicePassword();
  data.DevType = 64;
  // Both flags are set before ShowDevice, so that they already hold when the form is filled.
  form->m_bProtocolCombo = 0;
  form->m_bAddMode = 1;
  form->ShowDevice(&device, 1);
}
