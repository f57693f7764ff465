/*
 * Builds the search page and runs its searches. OnSearch empties the result list and starts the
 * engines of the chosen protocol; their findings go through Post into the event queue and reach
 * AddSearchResult on the page's own thread. Two chained timers then enable the Search button again
 * and pass a snapshot of the rows to the login check, whose outcomes return through the same queue
 * to the status column. Each result row's item data points to a RowData owned by m_rows, so the
 * list and that vector must be emptied together. The upper list mirrors DevMng and is refilled
 * after a search starts, a deletion or an addition.
 */
#include "wizard/SetupWizardSearchDev.h"

#include "adapters/LanSearchSdk.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/LanSearchEngines.h"
#include "devadmin/SearchRecordParser.h"
#include "device/DeviceTypes.h"
#include "device/ObjectRegistry.h"
#include "device/XMDevice.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/DeviceRight.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/SystemInfo.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SortListCtrl.h"
#include "widgets/WindowHelpers.h"
#include "widgets_aux/ImageButton.h"
#include "widgets_aux/PreZoomWndDlg.h"
#include "wizard/SetupWizardManualAddServer.h"
#include "wizard/VisibleDevices.h"
#include "wizard/WizardBatchAdd.h"
#include "wizard/WizardLoginCheck.h"
#include "wizard/WizardLoginProbes.h"
#include "wizard/WizardPageLook.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kSearchButtonMs = 1000;
constexpr int kLoginCheckDelayMs = 500;
// The code below relies on these result columns: 1 kind, 2 login status, 4 IP, 5 web port, 6 data
// port, 7 MAC.
constexpr int kResultColumns = 8;
constexpr int kStatusColumn = 2;

struct AddedColumn {
  int titleId;
  int width;
  const char* field; // null: the row number; "nType": the type label
};
// The order fixes the column numbers used elsewhere: OnDeleteDevice reads name, address and data
// port from columns 1, 3 and 4, and RefreshAddedList turns column 2 into a type label. Moving an
// entry means changing those too.
constexpr AddedColumn kAddedColumns[] = {
    {10096, 60, nullptr},      {10538, 180, "ServerName"}, {11235, 80, "nType"},
    {10539, 140, "DevIP"},     {11257, 80, "DevPort"},     {10076, 80, "HttpPort"},
    {10541, 80, "ChannelNum"},
};

// Dialog units are measured against this font and the page displays it too, so changing it resizes
// the layout together with the texts.
QFont TemplateFont() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(8);
  return font;
}

template <class W> W* Place(QWidget* page, int id, const QRect& units) {
  W* w = CreateControl<W>(page, id);
  w->setGeometry(DialogUnitsToPixels(units, TemplateFont()));
  return w;
}

} // namespace

CSetupWizardSearchDev::CSetupWizardSearchDev(QWidget* parent) : QWidget(parent) {
  BuildControls();
  CXMDevice::InitXMNetSdk();
  IP_NET_DVR_Init();
  m_engines = std::make_unique<CLanSearchEngines>(
      [this](const SearchDeviceInfo& record, const SearchRowExtra& extra) { Post(record, extra); },
      WizardDefaultUser());
  // The controls already exist here, because the callbacks of both helpers end up writing to
  // m_result.
  m_loginCheck = std::make_unique<CWizardLoginCheck>(
      [this](std::uint64_t key, int textId) {
        // The check works on its own thread, while widgets may be touched only on the
        // user-interface thread. Since the page is the context object, Qt drops calls still queued
        // when it is destroyed.
        QMetaObject::invokeMethod(
            this, [this, key, textId] { WriteLoginOutcome(key, textId); }, Qt::QueuedConnection);
      },
      [this](const CWizardLoginCheck::Row& row, int* error) {
        // loginProbe is looked up at every call, so it can be set after construction; the worker
        // reads it without a lock, so set it before a check starts.
        return loginProbe ? loginProbe(row, error) : CWizardLoginCheck::DeviceLogin(row, error);
      });
}

// The helpers' callbacks capture this page, so both are stopped here, while the lists and m_rows
// still exist, and not left to the destruction of the members.
CSetupWizardSearchDev::~CSetupWizardSearchDev() {
  DetachMessages();
  StopSearch();
  m_engines->Shutdown();
  m_loginCheck->Stop();
  KillTimer(kSearchButtonTimer);
  KillTimer(kLoginCheckTimer);
}

void CSetupWizardSearchDev::BuildControls() {
  setObjectName(QString::number(IDD));
  setFixedSize(DialogUnitsToPixels(QRect(0, 0, 534, 325), TemplateFont()).size());
  setFont(TemplateFont());
  const auto group = [this](int id, int textId, const QRect& units) {
    Place<QGroupBox>(this, id, units)->setTitle(GetLanText(textId));
  };
  group(16265, 11284, {13, 28, 506, 134});
  group(16266, 11285, {12, 168, 507, 135});
  const int stepIds[] = {16262, 16263, 16264};
  const int stepX[] = {28, 180, 335};
  for (int i = 0; i < 3; ++i)
    Place<QLabel>(this, stepIds[i], {stepX[i], i == 0 ? 15 : 16, 140, 9})
        ->setText(GetLanText(11281 + i));
  const int markIds[] = {1022, 1023, 1024};
  const int markX[] = {89, 245, 401};
  for (int i = 0; i < 3; ++i)
    Place<CImageButton>(this, markIds[i], {markX[i], 1, 14, 12})
        ->SetBitmapFromResource(i == 0 ? 1731 : 1730);
  for (int x : {103, 259})
    Place<QLabel>(this, 0, {x, 0, 142, 8})->setText(QString(40, QLatin1Char('_')));

  m_added = new ReportListCtrl(new CCheckHeadCtrl, this);
  m_added->setObjectName(QString::number(kAddedListId));
  m_added->setGeometry(DialogUnitsToPixels({24, 42, 484, 89}, TemplateFont()));
  // SetHeadings takes one string of "title,width" pairs joined by semicolons, so the first two
  // columns become "<text 10096>,60;<text 10538>,180".
  QStringList headings;
  for (const AddedColumn& c : kAddedColumns)
    headings << GetLanText(c.titleId) + QLatin1Char(',') + QString::number(c.width);
  m_added->SetHeadings(headings.join(QLatin1Char(';')));
  for (int i = 0; i < m_added->GetColumnCount(); ++i)
    m_added->headerItem()->setTextAlignment(i, Qt::AlignCenter);

  m_result = Place<CSortListCtrl>(this, kResultListId, {24, 183, 484, 89});
  m_result->SetHeadings(GetLanText(11298));
  m_result->LoadColumnInfo(kResultColumns);
  m_result->SetCheckBoxes(TRUE);
  m_result->InitHeaderCheckBox();

  // The combo is wider than in the template, taking the room left of it, so its texts show whole.
  Place<QLabel>(this, 16204, {124, 283, 36, 10})->setText(GetLanText(11235));
  m_protocol = Place<QComboBox>(this, kProtocolComboId, {160, 281, 78, 93});
  // A template height of 93 would make the closed box that tall in Qt, so it is fixed at 14 units.
  m_protocol->setFixedHeight(DialogUnitsToPixels({0, 0, 1, 14}, TemplateFont()).height());
  // Items follow the order of kSearchMethods, which lets OnSearch use the current index to find
  // the method.
  for (const SEARCH_METHOD& p : kSearchMethods)
    m_protocol->addItem(GetLanText(p.textId));
  m_protocol->setCurrentIndex(0);

  const auto button = [this](int id, int textId, const QRect& units,
                             void (CSetupWizardSearchDev::*handler)()) {
    auto* b = Place<QPushButton>(this, id, units);
    b->setText(GetLanText(textId));
    // Inside a QDialog an auto-default button can be pressed by Enter; that would start a search
    // or a deletion unasked.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  m_search = button(kSearchId, 11021, {243, 279, 88, 18}, &CSetupWizardSearchDev::OnSearch);
  button(kBatchAddId, 11204, {332, 279, 88, 18}, &CSetupWizardSearchDev::OnBatchAdd);
  button(kDeleteId, 10648, {24, 138, 94, 18}, &CSetupWizardSearchDev::OnDeleteDevice);
  button(kManualAddId, 11288, {421, 279, 88, 18}, &CSetupWizardSearchDev::OnManualAdd);
}

void CSetupWizardSearchDev::OnSearch() {
  if (!CheckDeviceRight(this))
    return;
  // Stays disabled until kSearchButtonTimer fires, which keeps a second click from restarting the
  // engines at once.
  m_search->setEnabled(false);
  m_kindFilter = -1;
  // The previous search's own-SDK run and ONVIF queue are ended before the list is emptied, so
  // that they do not go on feeding the new one.
  m_engines->StopOwnSdk();
  m_engines->ClearOnvifQueue();
  ClearResults();
  const SEARCH_METHOD& p = SearchMethodAt(m_protocol->currentIndex());
  // engines is a set of bits, so one protocol entry can start several engines.
  if (p.engines & kEngineOwnSdk)
    m_engines->StartOwnSdk();
  if (p.engines & kEngineOnvif)
    m_engines->StartOnvif();
  if (p.engines & kEngineIpc) {
    SetIpcSearch(TRUE);
  }
  if (p.engines & kEngineA5)
    m_engines->StartA5();
  if (p.engines & kEngineA6)
    m_engines->StartA6();
  // Results are queued by Post and listed only once control is back in the event loop, by which
  // time this filter is in place.
  m_kindFilter = p.filter;
  SetTimer(kSearchButtonTimer, kSearchButtonMs);
  RefreshAddedList();
}

void CSetupWizardSearchDev::ClearResults() {
  // The items go first, as their item data points into m_rows; the other order would leave rows
  // with dangling pointers for a moment.
  m_result->DeleteAllItems();
  m_rows.clear();
}

void CSetupWizardSearchDev::RefreshAddedList() {
  m_added->DeleteAllItems();
  db::Recordset rs = OpenVisibleDevices();
  // A recordset that did not open ends the loop at once and leaves the list empty.
  for (int row = 0; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext(), ++row) {
    m_added->InsertItem(row, QString::number(row + 1));
    for (int c = 1; c < int(std::size(kAddedColumns)); ++c) {
      const QString value = VariantToString(rs.Field(QString::fromLatin1(kAddedColumns[c].field)));
      m_added->SetItemText(row, c, c == 2 ? AddedDeviceTypeLabel(value.toInt()) : value);
    }
  }
}

// Counts the rows of the last refresh; the database is not asked again.
int CSetupWizardSearchDev::AddedDeviceCount() const { return m_added->GetItemCount(); }

void CSetupWizardSearchDev::OnDeleteDevice() {
  const int row = m_added->GetNextSelectedItem();
  if (row < 0 || !CheckDeviceRight(this))
    return;
  if (MyMessageBox(GetLanText(10042) + u'\n' + m_added->GetItemText(row, 1), GetLanText(10292), 1,
                   this)
          .DoModal() != IDOK)
    return;
  // The row names its device by address and data port: one address may carry several devices.
  const QString host = m_added->GetItemText(row, 3);
  const QString port = m_added->GetItemText(row, 4);
  TConfigTree* tree = GetConfigTree();
  // Ticks are removed only after a successful deletion; without a tree nothing is deleted, and the
  // list is just read again.
  if (tree && DeleteDeviceByAddress(tree, host, port.toInt()))
    UntickFoundRows(host, port);
  RefreshAddedList();
}

void CSetupWizardSearchDev::UntickFoundRows(const QString& host, const QString& dataPort) {
  for (int row = 0; row < m_result->GetItemCount(); ++row)
    if (m_result->GetItemText(row, 4) == host && m_result->GetItemText(row, 6) == dataPort)
      m_result->SetCheck(row, FALSE);
}

void CSetupWizardSearchDev::OnManualAdd() {
  if (!CheckDeviceRight(this))
    return;
  if (ManualAdd)
    return ManualAdd(this);
  CSetupWizardManualAddServer dialog(this);
  dialog.SetMode(CSetupWizardManualAddServer::kManualMode);
  // Refreshes the list behind the dialog at each addition. Capturing this is sound because exec
  // blocks until the dialog, a local object, is done.
  dialog.onAdded = [this] { RefreshAddedList(); };
  TraceControlPlaces(&dialog, QStringLiteral("CSetupWizardManualAddServer"));
  dialog.exec();
}

void CSetupWizardSearchDev::OnBatchAdd() {
  if (!CheckDeviceRight(this))
    return;
  if (BatchAdd)
    return BatchAdd(this);
  Batch().Run();
}

CWizardBatchAdd& CSetupWizardSearchDev::Batch() {
  if (!m_batch) {
    m_batch = std::make_unique<CWizardBatchAdd>(this);
    // The hook is copied only when the batch add is made, so localAddresses must be set before the
    // first call of Batch; a later change does not reach it.
    if (localAddresses)
      m_batch->hooks.localAddresses = localAddresses;
  }
  return *m_batch;
}

BOOL CSetupWizardSearchDev::CountRowsWithAddress(const QString& ip, const QString& dataPort) const {
  int rows = 0;
  for (int row = 0; row < m_result->GetItemCount(); ++row)
    if (m_result->GetItemText(row, 4) == ip && m_result->GetItemText(row, 6) == dataPort)
      ++rows;
  // The row being asked about counts itself, so 2 means that at least one other row shares its
  // address and port.
  return rows >= 2;
}

void CSetupWizardSearchDev::StopSearch() {
  m_engines->Close();
  SetIpcSearch(FALSE);
}

// The page goes along as host of the poll timer, whose ticks come back through OnTimer to
// PollIpcSearch.
void CSetupWizardSearchDev::SetIpcSearch(BOOL on) { m_engines->SetIpcSearch(on, this); }

void CSetupWizardSearchDev::PollIpcSearch() { m_engines->PollIpcSearch(); }

void CSetupWizardSearchDev::OnTimer(UINT_PTR id) {
  switch (id) {
  case kSearchButtonTimer:
    // Killing the timer first makes it fire once per search. With a click at 0 ms the button
    // returns at 1000 ms and the login check starts at 1500 ms, so results arriving in between are
    // still checked.
    KillTimer(kSearchButtonTimer);
    SetTimer(kLoginCheckTimer, kLoginCheckDelayMs);
    m_search->setEnabled(true);
    break;
  case kLoginCheckTimer:
    KillTimer(kLoginCheckTimer);
    StartLoginCheck();
    break;
  case kIpcPollTimer: PollIpcSearch(); break;
  default: break;
  }
}

// Copies the cell texts into plain rows, so the worker never touches the list. Rows found after
// this moment are not part of the check.
void CSetupWizardSearchDev::StartLoginCheck() {
  std::vector<CWizardLoginCheck::Row> rows;
  for (int row = 0; row < m_result->GetItemCount(); ++row) {
    CWizardLoginCheck::Row r;
    const auto* data = reinterpret_cast<const RowData*>(m_result->GetItemData(row));
    // Key 0 stands for a row without data; real ids start at 1, and WriteLoginOutcome ignores 0.
    r.key = data ? data->id : 0;
    r.kind = m_result->GetItemText(row, 1);
    r.host = m_result->GetItemText(row, 4);
    r.port = m_result->GetItemText(row, 6).toInt();
    if (const SearchRowExtra* extra = RowExtra(row); extra && extra->kind == SearchRowExtra::Onvif)
      r.serviceAddress = FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress);
    rows.push_back(r);
  }
  m_loginCheck->Start(std::move(rows));
}

void CSetupWizardSearchDev::WriteLoginOutcome(std::uint64_t key, int textId) {
  // Searches by id and not by row number, because the list may have been cleared and refilled
  // since the check began; an outcome whose row is gone is dropped.
  for (int row = 0; key && row < m_result->GetItemCount(); ++row)
    if (const auto* data = reinterpret_cast<const RowData*>(m_result->GetItemData(row));
        data && data->id == key) {
      m_result->SetItemText(row, kStatusColumn, GetLanText(textId));
      return;
    }
}

void CSetupWizardSearchDev::Post(const SearchDeviceInfo& record, const SearchRowExtra& extra) {
  // The lambda holds copies of both blocks, as the engine's originals need not outlive this call.
  QMetaObject::invokeMethod(
      this, [this, record, extra] { AddSearchResult(&record, &extra); }, Qt::QueuedConnection);
}

LRESULT CSetupWizardSearchDev::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_SEARCH_PACKET && wParam)
    return m_engines->TakePacket(reinterpret_cast<const void*>(wParam));
  return 0;
}

// The pointer leads into m_rows and is valid only until ClearResults.
const SearchRowExtra* CSetupWizardSearchDev::RowExtra(int row) const {
  const auto* data = reinterpret_cast<const RowData*>(m_result->GetItemData(row));
  return data && data->extra.kind != SearchRowExtra::None ? &data->extra : nullptr;
}

std::uint32_t CSetupWizardSearchDev::MakeWizardAddress(int kind) {
  QStringList local;
  if (localAddresses) {
    local = localAddresses();
  } else {
    std::vector<std::string> machine;
    GetLocalIpList(&machine);
    for (const std::string& a : machine)
      local << QString::fromStdString(a);
  }
  // Only the first local address counts; with none, value(0) yields an empty string instead of
  // failing.
  return m_hostNumbers.MakeWizardAddress(kind, local.value(0));
}

void CSetupWizardSearchDev::AddSearchResult(const SearchDeviceInfo* record,
                                            const SearchRowExtra* extra) {
  if (!record || !PassesKindFilter(m_kindFilter, record->kind) ||
      record->channels == kChannelCountNotListed)
    return;
  const QString mac = SearchMacText(*record);
  const QString ip = record->ip.left(29);
  // A device answering twice is listed once, and the first record wins. IP and MAC must both
  // match: two devices with the same IP but different MACs get a row each. Ports are not compared.
  for (int row = 0; row < m_result->GetItemCount(); ++row)
    if (m_result->GetItemText(row, 4) == ip && m_result->GetItemText(row, 7) == mac)
      return;
  const QStringList texts = SearchRowTexts(*record, m_result->GetItemCount() + 1);
  m_result->setUpdatesEnabled(false);
  const int row = m_result->AddItem(texts);
  m_result->setUpdatesEnabled(true);
  auto data = std::make_unique<RowData>();
  data->id = m_nextRowId++;
  if (extra)
    data->extra = *extra;
  m_result->SetItemData(row, reinterpret_cast<UINT_PTR>(data.get()));
  const bool onvif =
      record->kind == kSearchKindOnvif && extra && extra->kind == SearchRowExtra::Onvif;
  const QString host =
      onvif ? FieldText(extra->entry.serviceAddress, sizeof extra->entry.serviceAddress) : texts[4];
  if (IsAddressInDevMng(texts[1], texts[4], host, texts[5], texts[6]))
    m_result->SetCheck(row, TRUE);
  // Moving the unique_ptr leaves the RowData where it is, so the pointer stored as item data stays
  // valid.
  m_rows.push_back(std::move(data));
  if (DebugTraceEnabled()) {
    // The first cell, whose check box the space key turns once the cell is clicked.
    const QRect first = m_result->visualRect(m_result->model()->index(row, 0));
    const QPoint at = m_result->viewport()->mapToGlobal(first.center());
    DebugTrace(u"CSetupWizardSearchDev: found %s %s at %d,%d\n", texts[1], ip, at.x(), at.y());
  }
}

bool IsAddressInDevMng(const QString& kind, const QString& ip, const QString& address,
                       const QString& webPort, const QString& dataPort) {
  // Takes the type from the same plan the batch add uses, so check and addition agree: a label
  // containing "A5" is looked up as type 20, an unknown one as type 4. A port text that is no
  // number counts as 0.
  const int type = PlanFoundDevice(kind, ip, webPort, dataPort).type;
  return bool(FoundCameraHolder(type, address, webPort.toInt(), dataPort.toInt()));
}
