/*
 * Runs LAN searches for devices and lists the answers in a table with check boxes. The search
 * engines hand an answer to Post, which queues it under a lock; ListWaitingAnswers takes the queue
 * in slices on the page's own thread, and AddSearchResult filters, drops repeats and makes the
 * row. From the rows the user adds devices, loads one into the device form or changes its network
 * settings. The row texts, the RowData behind the item data and the keys in m_listed belong
 * together, so rows have to go through ClearResults or RemoveRow. The search, add and network
 * commands check the device right before they act.
 */
#include "devadmin/ServerScanfDlg.h"

#include "adapters/LanSearchSdk.h"
#include "adapters/ZelkSearch.h"
#include "devadmin/DeviceLoginDefaults.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/LanSearchEngines.h"
#include "devadmin/LanSearchSettings.h"
#include "devadmin/ModifyNetwork.h"
#include "devadmin/SearchRecordParser.h"
#include "devadmin/ServerInfoDlg.h"
#include "device/IDevice.h"
#include "device/XMDevice.h"
#include "device/tree/DeviceRight.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SortListCtrl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kSearchButtonMs = 1000;
constexpr int kAutoAddMs = 2000;
constexpr int kMaxRows = 4096;      // a flood of answers cannot grow the list without bound
constexpr int kAnswersPerTurn = 32; // some 3 ms of row work here

// Walks up the parent chain, starting with the page itself. The result is null when the page is
// hosted outside a device-management dialog, so callers must test it.
TDeviceMngDlg* Container(QWidget* page) {
  for (QWidget* w = page; w; w = w->parentWidget())
    if (auto* container = qobject_cast<TDeviceMngDlg*>(w))
      return container;
  return nullptr;
}

// Allocated per row in AddSearchResult, with its pointer stored as the row's item data.
// ClearResults and RemoveRow free it, and pointers obtained from RowExtra end with it.
struct RowData {
  SearchRowExtra extra;
};

} // namespace

TServerScanfDlg::TServerScanfDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(IDD));
  BuildControls();
  CXMDevice::InitXMNetSdk();
  IP_NET_DVR_Init();
  // The callback captures this page and merely queues the answer, so no list work happens in the
  // engine's calling context.
  m_engines = std::make_unique<CLanSearchEngines>(
      [this](const SearchDeviceInfo& record, const SearchRowExtra& extra) { Post(record, extra); },
      DefaultDeviceUser());
  m_modify->hide();
  // Searching, adding and changing networks are device management.
  for (QPushButton* b : {m_search, m_add, m_reset, m_modify})
    b->setEnabled(MayManageDevices());
  // Without the right the page is still fully built, engines object included, but no search
  // starts.
  if (!MayManageDevices())
    return;
  // A freshly opened page lists the own devices, DVRs and A5 devices that answer.
  m_engines->StartOwnSdk();
  m_engines->StartA5();
}

TServerScanfDlg::~TServerScanfDlg() {
  DetachMessages();
  // The engines are stopped and shut down while the list and the queue still exist, because their
  // callback points into this page. Rows are freed last; answers still waiting are dropped.
  StopSearch();
  m_engines->Shutdown();
  KillTimer(kSearchButtonTimer);
  KillTimer(kAutoAddTimer);
  ClearResults();
}

void TServerScanfDlg::BuildControls() {
  m_list = CreateControl<CSortListCtrl>(this, IDC_LIST);
  m_list->SetHeadings(GetLanText(11820));
  m_list->LoadColumnInfo(kFoundColumnCount);
  m_list->SetCheckBoxes(TRUE);
  // A click arrives as an item and is turned into a row number; a result of -1 is ignored by
  // OnClickResult.
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OnClickResult(m_list->indexOfTopLevelItem(item)); });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TServerScanfDlg::OnDblClickResult);

  m_methodLabel = CreateControl<QLabel>(this, IDC_METHOD_LABEL);
  m_methodLabel->setText(GetLanText(11235));
  m_methodLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_method = CreateControl<QComboBox>(this, IDC_METHOD);
  // OnSearch passes the combo index to SearchMethodAt, so the entries have to stay in the order of
  // kSearchMethods.
  for (const SEARCH_METHOD& m : kSearchMethods)
    m_method->addItem(GetLanText(m.textId));
  m_method->setCurrentIndex(0);
  const auto button = [this](int id, int textId, void (TServerScanfDlg::*handler)()) {
    auto* b = CreateControl<QPushButton>(this, id);
    b->setText(GetLanText(textId));
    // In a dialog, Qt lets Enter press an auto-default button, which could start a command from
    // the keyboard by accident.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  m_search = button(IDC_SEARCH, 11821, &TServerScanfDlg::OnSearch);
  m_add = button(IDC_ADD, 11204, &TServerScanfDlg::OnAddDevices);
  m_reset = button(IDC_RESET, 11822, &TServerScanfDlg::OnResetNetwork);
  m_modify = button(IDC_MODIFY, 11823, &TServerScanfDlg::OnModifyNetwork);
}

// Lays the page out from the bottom up and gives the list what is left. With w = 400, h = 300 and
// one row per group, the bottom buttons sit at y = 270, the top group at y = 240, and the list is
// 394 by 235. m_modify gets its place even while hidden, so showing it later needs no new layout.
void TServerScanfDlg::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  constexpr int kRowHeight = 30;
  // Each group fills rows from the right, each control as wide as its text; a control that does
  // not fit starts a row above, so a narrow page keeps every text whole.
  const QWidget* const bottomGroup[] = {m_reset, m_modify};
  const QWidget* const topGroup[] = {m_search, m_add, m_method, m_methodLabel};
  int bottom = h - 5;
  const auto placeGroup = [&](auto& group) {
    int right = w - 10;
    for (const QWidget* control : group) {
      auto* widget = const_cast<QWidget*>(control);
      // At least 60 wide or as wide as the text, but capped to the page: at w = 50 a control that
      // wants 80 gets 30.
      const int width = std::min(std::max(10, w - 20), std::max(60, widget->sizeHint().width()));
      // The second test is false for the first control of a row, so a page too narrow even for
      // that one does not leave an empty row.
      if (right - width < 10 && right < w - 10) {
        bottom -= kRowHeight;
        right = w - 10;
      }
      widget->setGeometry(right - width, bottom - 25, width, 25);
      right -= width + 5;
    }
    bottom -= kRowHeight;
  };
  placeGroup(bottomGroup);
  placeGroup(topGroup);
  m_list->setGeometry(3, 0, std::max(0, w - 6), std::max(0, bottom));
}

void TServerScanfDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
}

// Accepting the event keeps these keys from travelling on to the parent widget.
void TServerScanfDlg::keyPressEvent(QKeyEvent* event) {
  // Neither key closes the page.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}

void TServerScanfDlg::OnSearch() {
  if (!CheckDeviceRight(this))
    return;
  // Stays disabled until kSearchButtonTimer fires a second later, which limits how fast searches
  // can be restarted.
  m_search->setEnabled(false);
  m_kindFilter = -1;
  m_engines->StopOwnSdk();
  m_engines->ClearOnvifQueue();
  ClearResults();
  const SEARCH_METHOD& m = SearchMethodAt(m_method->currentIndex());
  if (m.filter == 0)
    m_kindFilter = 0;
  // The engines field is a bit mask, so one method can start several engines in the same search.
  if (m.engines & kEngineOwnSdk)
    m_engines->StartOwnSdk();
  if (m.engines & kEngineOnvif)
    m_engines->StartOnvif();
  if (m.engines & kEngineIpc) {
    m_kindFilter = m.filter;
    SetIpcSearch(TRUE);
  }
  if (m.engines & kEngineA5)
    m_engines->StartA5();
  if (m.engines & kEngineA6)
    m_engines->StartA6();
  // AddSearchResult reads the filter when an answer is listed, not when it arrives, so this value
  // also decides about answers still in the queue.
  m_kindFilter = m.filter;
  SetTimer(kSearchButtonTimer, kSearchButtonMs);
}

// The item data is a bare pointer stored as an integer, so it is freed by hand while the rows can
// still be read. Emptying m_listed lets the same devices appear again in the next search.
void TServerScanfDlg::ClearResults() {
  for (int row = 0; row < m_list->GetItemCount(); ++row)
    delete reinterpret_cast<RowData*>(m_list->GetItemData(row));
  m_list->DeleteAllItems();
  m_listed.clear();
}

void TServerScanfDlg::RemoveRow(int row) {
  if (row < 0 || row >= m_list->GetItemCount())
    return;
  // The key is rebuilt from the row's texts, so this must come before DeleteItem. Once forgotten,
  // the device can be listed again when it answers again.
  m_listed.remove(RowKey(m_list->GetItemText(row, kFoundIp), m_list->GetItemText(row, kFoundMac)));
  delete reinterpret_cast<RowData*>(m_list->GetItemData(row));
  m_list->DeleteItem(row);
}

// Joins both values because either alone can repeat: two devices on the same IP A with MACs B and
// C give "A|B" and "A|C" and keep separate rows.
QString TServerScanfDlg::RowKey(const QString& ip, const QString& mac) {
  return ip + QLatin1Char('|') + mac;
}

// Null covers a row out of range, a row without data and a record of kind None, so callers need a
// single test.
SearchRowExtra* TServerScanfDlg::RowExtra(int row) const {
  auto* data = row >= 0 && row < m_list->GetItemCount()
                   ? reinterpret_cast<RowData*>(m_list->GetItemData(row))
                   : nullptr;
  return data && data->extra.kind != SearchRowExtra::None ? &data->extra : nullptr;
}

int TServerScanfDlg::RefusedPackets() const { return m_engines->RefusedPackets(); }

// m_listingAsked is true while a listing call is pending, so a burst of 100 answers posts one
// event instead of 100. The flag and the queue change under the same lock; the event is posted
// after it is released.
void TServerScanfDlg::Post(const SearchDeviceInfo& record, const SearchRowExtra& extra) {
  {
    std::lock_guard lock(m_waitingLock);
    m_waiting.emplace_back(record, extra);
    if (std::exchange(m_listingAsked, true))
      return;
  }
  QMetaObject::invokeMethod(
      this, [this] { ListWaitingAnswers(); }, Qt::QueuedConnection);
}

// Handles up to 32 answers per turn and then posts itself again: 100 answers take turns of 32, 32,
// 32 and 4. The flag stays set between turns, so Post adds no second chain of calls.
void TServerScanfDlg::ListWaitingAnswers() {
  for (int listed = 0; listed < kAnswersPerTurn; ++listed) {
    std::pair<SearchDeviceInfo, SearchRowExtra> answer;
    {
      std::lock_guard lock(m_waitingLock);
      if (m_waiting.empty()) {
        // Cleared under the lock that saw the queue empty. Otherwise an answer queued in between
        // would find the flag set and wait until a later one arrives.
        m_listingAsked = false;
        return;
      }
      // Moved out so that the lock is free during the row work and the engines can go on posting.
      answer = std::move(m_waiting.front());
      m_waiting.pop_front();
    }
    AddSearchResult(&answer.first, &answer.second);
  }
  // A turn of the event loop between slices: timers and input are not kept waiting.
  QMetaObject::invokeMethod(
      this, [this] { ListWaitingAnswers(); }, Qt::QueuedConnection);
}

void TServerScanfDlg::AddSearchResult(const SearchDeviceInfo* record, const SearchRowExtra* extra) {
  if (!record || !PassesKindFilter(m_kindFilter, record->kind) ||
      record->channels == kChannelCountNotListed || m_list->GetItemCount() >= kMaxRows)
    return;
  const QStringList texts = FoundRowTexts(*record, m_list->GetItemCount() + 1);
  const QString key = RowKey(texts[kFoundIp], texts[kFoundMac]);
  if (m_listed.contains(key))
    return;
  m_listed.insert(key);
  m_list->setUpdatesEnabled(false);
  const int row = m_list->AddItem(texts);
  m_list->setUpdatesEnabled(true);
  // Attached before the auto-add branch returns, so rows made in that mode also have data to free.
  auto* data = new RowData;
  m_list->SetItemData(row, reinterpret_cast<UINT_PTR>(data));
  if (GetLanSearchSettings().autoAdd) {
    // Auto add: every row checked, the add 2 s after the last answer; no record, no DevMng check.
    for (int r = 0; r < m_list->GetItemCount(); ++r)
      m_list->SetCheck(r, TRUE);
    SetTimer(kAutoAddTimer, kAutoAddMs);
    return;
  }
  const bool onvif = record->kind == kSearchKindOnvif;
  if (extra && extra->kind != SearchRowExtra::None)
    data->extra = *extra;
  // The type is derived from the row's texts and serves to look up whether a stored device already
  // matches; the check mark shows the outcome. ONVIF rows are looked up by service address instead
  // of IP, and one without an ONVIF record gets no mark here.
  const int type = FoundDeviceLogin(texts[kFoundKind], texts[kFoundIp], texts[kFoundDataPort],
                                    texts[kFoundHttpPort])
                       .type;
  const auto stored = [&](const QString& address) {
    return bool(FoundCameraHolder(type, address, texts[kFoundHttpPort].toInt(),
                                  texts[kFoundDataPort].toInt()));
  };
  if (!onvif)
    m_list->SetCheck(row, stored(texts[kFoundIp]));
  else if (extra && extra->kind == SearchRowExtra::Onvif)
    m_list->SetCheck(
        row, stored(FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress)));
}

// Host and data port must both match, so another port on the same host is left alone. The search
// ends at the first match.
void TServerScanfDlg::MarkSearchResult(const QString& address, int port, int state) {
  const QString host = MarkedHost(address);
  if (host.isEmpty())
    return;
  for (int row = 0; row < m_list->GetItemCount(); ++row)
    if (m_list->GetItemText(row, kFoundIp) == host &&
        m_list->GetItemText(row, kFoundDataPort).toInt() == port) {
      m_list->SetCheck(row, state ? TRUE : FALSE);
      return;
    }
}

// Reached from the Add button and, in auto-add mode, from kAutoAddTimer; the right is checked on
// both ways.
void TServerScanfDlg::OnAddDevices() {
  if (!CheckDeviceRight(this))
    return;
  m_batch = 1;
  AddFoundDevices();
}

void TServerScanfDlg::OnDblClickResult() {
  if (!CheckDeviceRight(this))
    return;
  m_batch = 0;
  AddFoundDevices();
}

// The rules supply the service address for rows with an ONVIF record and an empty string for
// others. The leading :: on the call selects the free function; without it the name would resolve
// to this member.
void TServerScanfDlg::AddFoundDevices() {
  FOUND_ADD_RULES rules;
  rules.login = FoundDeviceLogin;
  rules.storedAddress = [this](int row) {
    const SearchRowExtra* extra = RowExtra(row);
    return extra && extra->kind == SearchRowExtra::Onvif
               ? FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress)
               : QString();
  };
  ::AddFoundDevices(this, m_list, m_batch == 1, rules);
}

// Builds a temporary device from the row's texts and shows it in the neighbouring form. It lives
// on the stack, so the form must take what it needs before ShowDevice returns. Add mode is set
// first because ShowDevice uses it to tell a found device from one being edited.
void TServerScanfDlg::OnClickResult(int row) {
  TDeviceMngDlg* container = Container(this);
  if (row < 0 || !container)
    return;
  TServerInfoDlg* form = container->Form();
  form->m_bProtocolCombo = 0;
  form->m_bAddMode = 1;
  const QString kind = m_list->GetItemText(row, kFoundKind);
  CIDevice device(nullptr);
  device.SetDeviceName(m_list->GetItemText(row, kFoundName));
  device.SetHostName(m_list->GetItemText(row, kFoundIp));
  _tagDEV_DATA& data = device.GetDeviceData();
  data.HTTPPort = m_list->GetItemText(row, kFoundHttpPort).toInt();
  data.RTSPPort = m_list->GetItemText(row, kFoundDataPort).toInt();
  data.ChannelCount = m_list->GetItemText(row, kFoundChannels).toInt();
  data.Mac = m_list->GetItemText(row, kFoundMac);
  data.UserName = DefaultDeviceUser();
  data.Password = ClickedDevicePassword(kind);
  data.DevType = ClickedDeviceType(kind);
  m_modify->setVisible(data.DevType == 64 && kind.contains(QLatin1String("VEZIDIVU")));
  if (data.DevType == 256) {
    const SearchRowExtra* extra = RowExtra(row);
    data.P2PID = extra && extra->kind == SearchRowExtra::Onvif
                     ? FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress)
                     : QString();
  }
  form->ShowDevice(&device, 0);
}

void TServerScanfDlg::OnResetNetwork() {
  if (!CheckDeviceRight(this))
    return;
  int row = m_list->GetNextSelectedItem();
  if (row < 0) {
    MyMessageBox::Show(GetLanText(11839), GetLanText(10292), 0);
    return;
  }
  int failed = 0;
  // Works on the selected rows, not the checked ones. Failures are counted and reported once after
  // the loop.
  for (; row >= 0; row = m_list->GetNextSelectedItem(row)) {
    SearchRowExtra* extra = RowExtra(row);
    if (!extra)
      return; // a row without a record ends the command
    failed += ZELK_ModifyNewWork(&extra->entry.net, 0) != 0;
  }
  if (failed)
    MyMessageBox::Show(GetLanText(11836), GetLanText(10292), 0);
  // Searches again to show the new settings. It has to follow the loop, because OnSearch frees the
  // records the loop uses.
  OnSearch();
}

void TServerScanfDlg::OnModifyNetwork() {
  if (!CheckDeviceRight(this))
    return;
  const int row = m_list->GetNextSelectedItem();
  if (row < 0) {
    MyMessageBox::Show(GetLanText(11839), GetLanText(10292), 0);
    return;
  }
  const QString kind = m_list->GetItemText(row, kFoundKind);
  SearchRowExtra* extra = RowExtra(row);
  const bool changeable =
      kind.contains(QLatin1String("DVR")) || kind.contains(QLatin1String("VEZIDIVU")) ||
      kind.contains(QLatin1String("A3")) || kind.contains(QLatin1String("ONVIF"));
  if (!changeable || !extra)
    return;
  // The dialog receives a pointer into the row's own record, so the row must stay in the list
  // until DoModal returns.
  CModifyNetwrok dialog(this, row, &extra->entry.net);
  dialog.DoModal();
}

void TServerScanfDlg::StopSearch() {
  m_engines->Close();
  SetIpcSearch(FALSE);
}

void TServerScanfDlg::SetIpcSearch(BOOL on) { m_engines->SetIpcSearch(on, this); }

void TServerScanfDlg::PollIpcSearch() { m_engines->PollIpcSearch(); }

// The button and auto-add timers are killed on their first tick and so act once; the poll timer is
// left running here. The auto-add setting is read again because it may have been switched off
// during the wait.
void TServerScanfDlg::OnTimer(UINT_PTR id) {
  switch (id) {
  case kSearchButtonTimer:
    KillTimer(kSearchButtonTimer);
    m_search->setEnabled(MayManageDevices());
    break;
  case kAutoAddTimer:
    KillTimer(kAutoAddTimer);
    if (GetLanSearchSettings().autoAdd)
      OnAddDevices();
    break;
  case kIpcPollTimer: PollIpcSearch(); break;
  default: break;
  }
}

// For a search packet wParam carries the packet's address; a null one, like other messages, is
// answered with 0.
LRESULT TServerScanfDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_SEARCH_PACKET && wParam)
    return m_engines->TakePacket(reinterpret_cast<const void*>(wParam));
  return 0;
}
