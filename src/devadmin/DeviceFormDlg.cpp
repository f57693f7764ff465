/*
 * Lists the cameras shown to the user with check boxes, and on OK turns the ticks into DevMng
 * updates and matching changes of the cached devices. The caller sets mode and ids first; DoModal
 * then fills the list, and OnOK picks the pass by the same mode. The device id travels from Fill
 * to the pass as text in the column IdColumn() gives. Both passes note the devices that had the
 * server or schedule, write the ticked rows, then reset the noted ones left unticked.
 */
#include "devadmin/DeviceFormDlg.h"

#include "devadmin/DeviceVtdu.h"
#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/DialogLook.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <set>

namespace {

constexpr int kButtonsHeight = 45;
constexpr COLORREF kRowWhite = RGB(255, 255, 255);
// A COLORREF holds blue, green and red from the high byte down, so this is red 0xDF, green 0xFF,
// blue 0xF0: a pale green.
constexpr COLORREF kRowGreen = 0xF0FFDF;

// The rows are DevMng rows: a device's channels stand in it, never beside it, so that no
// channel's id is written as a DevID. Only the devices the user is given are listed, and only
// they are set back; the others stay as they were.
TDeviceCache::DeviceList Cameras() {
  TDeviceCache::DeviceList list;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetDevices(list);
  return ShownToUser(std::move(list));
}

CDeviceBase* FindDevice(UINT id) {
  TDeviceCache* cache = GetDeviceCache();
  return cache ? cache->FindDeviceByID(id) : nullptr;
}

} // namespace

QString ScheduleNameOf(UINT scheduleId) {
  if (scheduleId == 0)
    return GetLanText(11891);
  db::Recordset rs =
      OpenRecordset(QStringLiteral("SELECT Name FROM [TimeSchedule] where ID = ?"), {scheduleId});
  return rs.IsEOF() ? QString() : VariantToString(rs.Field("Name"));
}

TDeviceFormDlg::TDeviceFormDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TDeviceFormDlg"));
  setWindowTitle(GetLanText(10920));
  m_list = CreateControl<CCheckListCtrl>(this, IDC_LIST);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  // The buttons' own clicks are connected, not the box's accepted and rejected signals; connecting
  // those too would run OnOK twice for one press.
  connect(ok, &QPushButton::clicked, this, &TDeviceFormDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  m_buttons = buttons;
  // Sized last, because resizeEvent lays out m_list and m_buttons and needs both to exist.
  resize(640, 420 + kCaptionHeight);
}

int TDeviceFormDlg::DoModal() {
  Fill();
  return exec();
}

void TDeviceFormDlg::Fill() {
  m_list->clear();
  // A second DoModal may come with the other mode, whose id column differs (3 or 5), so the
  // columns go along with the rows.
  m_list->setColumnCount(0);
  m_list->SetCheckBoxes(TRUE);
  m_list->SetTextColor(RGB(0, 0, 0));
  m_list->SetHeadings(GetLanText(m_nMode == kModeArming ? 11889 : 11888));
  m_list->InitHeaderCheckBox();
  m_list->SetAlternateRowColors(kRowWhite, kRowGreen);
  int row = 0;
  for (const CDeviceBase* device : Cameras()) {
    m_list->InsertItem(row, QString::number(row + 1));
    m_list->SetItemText(row, 1, device->GetDeviceName());
    m_list->SetItemText(row, 2, device->GetHostName());
    bool ticked = false;
    if (m_nMode == kModeArming) {
      if (device->IsDefence()) {
        m_list->SetItemText(row, 3, GetLanText(11890));
        m_list->SetItemText(row, 4, ScheduleNameOf(device->GetDefenceScheduleID()));
      }
      // Being armed is tested as well as the schedule: ApplyArming leaves schedule 0 on a disarmed
      // camera, and 0 is also the all-day schedule, so the id alone would tick the disarmed ones
      // there.
      ticked = device->IsDefence() && int(device->GetDefenceScheduleID()) == m_nScheduleID;
    } else {
      ticked = int(device->GetVtduID()) == m_nVtduID;
    }
    m_list->SetItemText(row, IdColumn(), QString::number(device->GetDevID()));
    m_list->SetCheck(row, ticked ? TRUE : FALSE);
    ++row;
  }
}

void TDeviceFormDlg::OnOK() {
  if (m_nMode == kModeArming)
    ApplyArming();
  else
    ApplyTransferServer();
  done(IDOK);
}

// With server 5 holding cameras 1, 2 and 3 and the ticks on 2, 3 and 4, the first loop writes 5
// for 2, 3 and 4, and the second writes 0 for camera 1.
void TDeviceFormDlg::ApplyTransferServer() {
  if (m_pOwnerList)
    m_pOwnerList->DeleteAllItems();
  TDeviceCache::DeviceList before;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetDevicesOfVtdu(UINT(m_nVtduID), before);
  // A camera on this server that the user may not see has no row to tick; left in here it would
  // pass for an unticked one and be set to 0.
  before = ShownToUser(std::move(before));
  const QString statement = QStringLiteral("Update [DevMng] Set  VtduID = ? where DevID =?");
  std::set<UINT> kept;
  for (int row = 0; row < m_list->GetItemCount(); ++row) {
    if (!m_list->GetCheck(row))
      continue;
    const UINT id = m_list->GetItemText(row, IdColumn()).toUInt();
    if (m_pOwnerList) {
      const int at =
          m_pOwnerList->InsertItem(m_pOwnerList->GetItemCount(), m_list->GetItemText(row, 0));
      for (int column = 1; column <= 3; ++column)
        m_pOwnerList->SetItemText(at, column, m_list->GetItemText(row, column));
    }
    // Noted before the statement runs, so that a ticked camera whose update fails is not reset to
    // 0 below.
    kept.insert(id);
    if (ExecuteSql(statement, {m_nVtduID, id}))
      ChangeDeviceVtdu(id, UINT(m_nVtduID));
  }
  for (const CDeviceBase* device : before)
    if (!kept.count(device->GetDevID()) && ExecuteSql(statement, {0, device->GetDevID()}))
      ChangeDeviceVtdu(device->GetDevID(), 0);
}

// A camera armed with another schedule is not among the noted ones: unticked it keeps that
// schedule, ticked it moves to this one.
void TDeviceFormDlg::ApplyArming() {
  TDeviceCache::DeviceList before;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetDefenceDevices(UINT(m_nScheduleID), before);
  before = ShownToUser(std::move(before));
  const QString statement =
      QStringLiteral("update DevMng set IsDefence=?, ScheduleID=? where DevID = ?");
  const auto arm = [&](UINT id, int armed, int schedule) {
    DebugTrace(u"Defence：%s\n", QStringLiteral("update DevMng set IsDefence='%1', ScheduleID='%2' "
                                                "where DevID = %3")
                                     .arg(armed)
                                     .arg(schedule)
                                     .arg(id));
    if (!ExecuteSql(statement, {armed, schedule, id}))
      return;
    // A device the cache does not know keeps only its row; the others still get theirs.
    if (CDeviceBase* device = FindDevice(id)) {
      device->SetDefence(armed);
      device->SetDefenceScheduleID(UINT(schedule));
    }
  };
  std::set<UINT> kept;
  for (int row = 0; row < m_list->GetItemCount(); ++row) {
    if (!m_list->GetCheck(row))
      continue;
    const UINT id = m_list->GetItemText(row, IdColumn()).toUInt();
    kept.insert(id);
    arm(id, 1, m_nScheduleID);
  }
  for (const CDeviceBase* device : before)
    if (!kept.count(device->GetDevID()))
      arm(device->GetDevID(), 0, 0);
}

void TDeviceFormDlg::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  const QRect client = ClientArea();
  // With the client bottom at 419 the list ends at 374 and the buttons run from 380 to 416.
  m_list->setGeometry(client.adjusted(4, 4, -4, -kButtonsHeight));
  m_buttons->setGeometry(client.left() + 4, client.bottom() - kButtonsHeight + 6,
                         client.width() - 8, kButtonsHeight - 8);
}
