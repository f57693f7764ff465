/*
 * Manages the grid of preview windows: which window stands in which cell, which one is selected,
 * and which one holds talk or sound. The windows are created once in OnInitDialog and live in
 * m_owned in creation order, while m_map gives the window at an index and is what a swap changes.
 * Page, split and size changes all end in ShowPage, which places, shows and hides the windows.
 * Device opens, drops and audio toggles arrive through WindowProc. Draw callbacks may look windows
 * up from other threads, so teardown empties the map under WindowsLock before the windows are
 * destroyed.
 */
#include "liveview/VideoMngDlg.h"

#include "device/DVRDevice.h"
#include "device/DeviceCache.h"
#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "liveview/GridLayout.h"
#include "liveview/GridRules.h"
#include "liveview/LiveBarRules.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreviewMenu.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

const QColor kGridBackground(27, 27, 27);
const QColor kSelectedFrame(5, 150, 210);
constexpr int kMargin = 2;

// A null channel gives null too, since dynamic_cast passes null through; callers can hand over
// ShownChannel() unchecked.
CIDevice* ParentOf(CDeviceBase* channel) {
  auto* device = dynamic_cast<CIDevice*>(channel);
  return device ? device->GetParentDevice() : nullptr;
}

} // namespace

CVideoMngDlg::CVideoMngDlg(int windows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CVideoMngDlg"));
  // A count that is no known layout falls back to 4, so m_count is valid from the start;
  // SetSplitMode keeps it so.
  m_count = IsGridLayoutCount(windows) ? windows : 4;
  m_style = LiveViewContext().PreWndSpType;
  m_host.OnCancel = [this] { SetFullScreen(0); };
  setMinimumSize(160, 120);
}

int CVideoMngDlg::OnInitDialog() {
  // A second call finds the windows already made and leaves them, and the listener, alone.
  if (!m_owned.empty())
    return 1;
  for (int i = 0; i < kPreviewWindows; ++i) {
    auto window = std::make_unique<CVideoPViewDlg>(i, this);
    window->SetWndIndex(1, i);
    window->show();
    m_map[size_t(i)] = window.get();
    m_owned.push_back(std::move(window));
  }
  m_selectedWnd = PreviewWnd(0);
  ShowPage(m_page);
  StartRemoteControl(); // without its socket the grid works on
  return 1;
}

CVideoMngDlg::~CVideoMngDlg() {
  // In full screen the grid is a child of its own host, which goes with the grid's members and
  // would otherwise delete the grid a second time.
  if (parentWidget() == &m_host)
    setParent(nullptr);
  // Joins the listener's worker first, so no remote command is taken while the windows go.
  m_remote.Stop();
  DetachMessages();
  {
    // The windows close their channels as they go; no draw callback finds them by then.
    std::unique_lock lock(WindowsLock());
    if (GetVideoMngDlg() == this)
      RegisterVideoMngDlg(nullptr, nullptr);
    for (auto& entry : m_map)
      entry = nullptr;
    m_selectedWnd = nullptr; // a window closing after it must not reach it
  }
  // Runs after the lock is released and the map emptied, so a lookup made while a window closes
  // gets null instead of a window half destroyed.
  m_owned.clear();
}

std::shared_mutex& CVideoMngDlg::WindowsLock() {
  static std::shared_mutex lock;
  return lock;
}

// Null for an index out of range, before OnInitDialog, and once the destructor has emptied the
// map.
CVideoPViewDlg* CVideoMngDlg::PreviewWnd(int index) const {
  return index >= 0 && index < kPreviewWindows ? m_map[size_t(index)].load() : nullptr;
}

std::vector<QRect> CVideoMngDlg::Cells() const {
  // The buffer has room for the largest layout while it is filled, and is then cut to the cells of
  // the present count.
  std::vector<QRect> cells(kMaxGridCells);
  BuildGridLayout(m_style, cells.data(), 0, 0, width(), height(), m_count,
                  QMargins(kMargin, kMargin, kMargin, kMargin));
  cells.resize(size_t(m_count));
  return cells;
}

QRect CVideoMngDlg::SingleRect() const { return QRect(2, 2, width() - 6, height() - 6); }

QRect CVideoMngDlg::MaximisedRect() const { return QRect(2, 4, width() - 6, height() - 6); }

QRect CVideoMngDlg::GridScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void CVideoMngDlg::LayoutPage() { ApplyPageStep(PreviousPageStep(m_page)); }

void CVideoMngDlg::LayoutNextPage() { ApplyPageStep(NextPageStep(m_page, m_count)); }

void CVideoMngDlg::ApplyPageStep(GRID_PAGE_STEP step) {
  // The counter is kept even when the step shows nothing; a negative page means the windows stay
  // as they are.
  m_page = step.counter;
  if (step.shown >= 0)
    ShowPage(step.shown);
}

// Places the windows of one page and hides the rest. A layout may have more cells than there are
// windows, hence the cap on the loop; a cell without a window stays empty.
void CVideoMngDlg::ShowPage(int page) {
  const std::vector<QRect> cells = Cells();
  const int shown = std::min(m_count, kPreviewWindows);
  std::array<bool, kPreviewWindows> onPage{};
  for (int i = 0; i < shown; ++i) {
    // Cells are numbered on through the pages: page 1 of a 4-window layout asks for cells 4 to 7,
    // and WindowOfCell turns each into a window index.
    const int index = WindowOfCell(page * m_count + i);
    CVideoPViewDlg* window = PreviewWnd(index);
    if (!window)
      continue;
    onPage[size_t(index)] = true;
    window->setGeometry(cells[size_t(i)]);
    window->SetCellRect(cells[size_t(i)]);
    // While one window is maximised the others still receive their cells but stay hidden.
    window->setVisible(!m_single);
  }
  for (int i = 0; i < kPreviewWindows; ++i)
    if (CVideoPViewDlg* window = PreviewWnd(i); window && !onPage[size_t(i)])
      window->hide();
  // Must follow both loops, which may have put the maximised window into a cell or hidden it.
  if (m_single && m_selectedWnd) {
    m_selectedWnd->setGeometry(SingleRect());
    m_selectedWnd->show();
  }
  // A page change selects the page's first window. A resize or a return from the single view sets
  // m_resizing beforehand to keep the selection; the flag is cleared at the end and so counts for
  // one layout.
  if (!m_resizing) {
    m_selected = WindowOfCell(page * m_count);
    // A hidden window never answers for the selection.
    if (!m_single)
      m_selectedWnd = PreviewWnd(m_selected);
  }
  update();
  m_resizing = 0;
}

void CVideoMngDlg::resizeEvent(QResizeEvent*) {
  // Qt can send a resize before OnInitDialog has made the windows; the last one missing means
  // there is nothing to lay out yet.
  if (!PreviewWnd(kPreviewWindows - 1))
    return;
  m_resizing = 1;
  ApplyPageStep(ResizePageStep(m_page, m_count));
}

void CVideoMngDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kGridBackground);
  PaintSelectionFrame(painter);
}

void CVideoMngDlg::PaintSelectionFrame(QPainter& painter) const {
  if (!m_selectedWnd)
    return;
  const QRect cell = m_single ? MaximisedRect() : m_selectedWnd->CellRect();
  painter.setPen(QPen(kSelectedFrame, 2));
  painter.setBrush(Qt::NoBrush);
  // Drawn one pixel outside the cell, in the gap between cells, because the preview window covers
  // the cell itself.
  painter.drawRect(cell.adjusted(-1, -1, 1, 1));
}

// Takes the cells out of the painted region, so the background is filled around the pictures
// without touching them, then draws the selection frame on top.
void CVideoMngDlg::PaintGaps(QPainter& painter) const {
  QRegion gaps(rect());
  if (m_single)
    gaps -= MaximisedRect();
  else
    for (const QRect& cell : Cells())
      gaps -= cell;
  for (const QRect& gap : gaps)
    painter.fillRect(gap, kGridBackground);
  PaintSelectionFrame(painter);
}

void CVideoMngDlg::SelectNeighbour(int step) {
  SelectWindow(NeighbourWindow(m_selected, m_count, step));
}

int CVideoMngDlg::SnapshotSelected() {
  CVideoPViewDlg* window = PreviewWnd(m_selected);
  if (!window || !window->IsPlaying() || !window->ShownChannel())
    return 0;
  // Goes through the window's own snapshot command, as a menu choice does. The 1 returned means
  // the command was given, not that a picture was saved.
  window->WindowProc(WM_COMMAND, PreviewCommand::Snapshot, 0);
  return 1;
}

// Changes the window count and style. A maximised window is restored first, and painting is off
// until the new layout stands, so each way out after that must turn updates on again.
void CVideoMngDlg::SetSplitMode(int count, int style) {
  if (!IsGridLayoutCount(count))
    return;
  setUpdatesEnabled(false);
  if (m_single)
    for (const auto& window : m_owned)
      if (window->IsMaximized())
        window->ToggleMaximize();
  // Nothing to rebuild: the call may still have brought the grid back from a maximised window.
  if (count == m_count && style == m_style) {
    setUpdatesEnabled(true);
    update();
    return;
  }
  s_layoutChanging = 1;
  // Must run while m_count still holds the old count, as it walks the windows of the old layout,
  // but the stream is picked for the new one.
  for (int i = 0; i < std::min(m_count, kPreviewWindows); ++i)
    if (CVideoPViewDlg* window = PreviewWnd(i); window && window->ShownChannel())
      window->ApplyDisplayStream(DisplayStreamFor(count, false));
  s_layoutChanging = 0;
  m_style = style;
  m_count = count;
  m_page = 1;
  LayoutPage();
  setUpdatesEnabled(true);
  update();
}

// An index outside the layout is ignored and the old selection stays. In the single view the index
// changes but m_selectedWnd keeps naming the maximised window.
void CVideoMngDlg::SelectWindow(int index) {
  if (index < 0 || index >= std::min(m_count, kPreviewWindows))
    return;
  m_selected = index;
  if (!m_single)
    m_selectedWnd = PreviewWnd(index);
  update();
}

int CVideoMngDlg::HitTestWindow(QPoint screen) {
  const QPoint point = mapFromGlobal(screen);
  // In the single view a point anywhere in the grid belongs to the selected window; outside it the
  // result is -1.
  if (m_single)
    return rect().contains(point) ? m_selected : -1;
  const std::vector<QRect> cells = Cells();
  return HitTestCells(cells.data(), m_count, m_page, point);
}

void CVideoMngDlg::OpenInWindow(CDeviceBase* channel, int index) {
  CVideoPViewDlg* window = PreviewWnd(index);
  if (!window)
    return;
  // In state 2, or playing in state 3, the window closes the channel it shows before the new one
  // is opened.
  if (window->State() == 2 || (window->IsPlaying() && window->State() == 3))
    window->CloseShownChannel();
  window->OpenChannel(channel);
}

// Opens a camera, or the channels of a device, in consecutive windows from the selected one on.
// What happens to a channel that already plays depends on the mode. It returns 0 on every path, so
// the result says nothing about success.
int CVideoMngDlg::OnOpenDevice(CDeviceBase* object, int mode) {
  if (!object || object->IsRegion() || !IsShownToUser(object))
    return 0;
  auto* device = dynamic_cast<CIDevice*>(object);
  int count = 1;
  // These devices open one window per channel. A channel count below 1 or above kMaxChannels ends
  // the call before a window is touched.
  if (IsAutoLoginType(object)) {
    count = int(object->GetChannelCount());
    if (count < 1 || count > kMaxChannels)
      return 0;
  }
  int start = m_selected;
  // Opening again from the same window moves one window on: with window 3 selected the first open
  // goes to 3 and the next to 4. It needs a connected device and does not apply to window 0.
  if (mode == kOpenVideoNextWindow && start != 0 && start == m_lastStart && device &&
      device->GetConnectState(0) == CONNECT_OK)
    ++start;
  m_lastStart = start;
  if (LiveViewContext().DefaultOpenVideo)
    count = 1;
  for (int i = 0; i < count; ++i) {
    const int target = start + i;
    // A camera stands for itself; for a device the i-th sub-channel is taken.
    CDeviceBase* channel = object->IsCamera() || !device ? object : device->GetSubChannel(i);
    if (!channel || !channel->IsCamera())
      return 0;
    CIDevice* parent = ParentOf(channel);
    if (!parent)
      return 0;
    const long number = long(channel->GetChannelNumber());
    if (parent->IsPlaying(number)) {
      if (mode == kOpenVideoStopAtPlaying)
        return 0;
      for (int j = 0; j < kPreviewWindows; ++j) {
        CVideoPViewDlg* window = PreviewWnd(j);
        if (window->ShownChannel() != channel || parent->GetConnectState(number) != CONNECT_OK)
          continue;
        // A playing channel is not reopened here. In the selected window, or in the close-first
        // mode, it is closed and the search ends; other windows showing it are merely detached and
        // the search goes on.
        if (j == m_selected || mode == kOpenVideoCloseFirst) {
          window->CloseShownChannel();
          break;
        }
        window->DetachChannel();
      }
    } else {
      // Channels that no longer fit the layout are left out: from window 2 of a 4-window layout,
      // two are opened.
      if (target >= std::min(m_count, kPreviewWindows))
        return 0;
      OpenInWindow(channel, target);
    }
    if (mode == kOpenVideoNextWindow)
      return 0;
  }
  return 0;
}

int CVideoMngDlg::OnTreeItemDrop(CDeviceBase* object, int index) {
  if (!IsShownToUser(object))
    return 0;
  // An index outside the layout leaves the selection alone, so such a drop lands in the window
  // already selected.
  SelectWindow(index);
  // The window under the drop, whatever stopping the channel elsewhere does to the selection.
  const int target = m_selected;
  DebugTrace(u"Camera[%s] Play Video PlayWindow[%d]\n", object->GetDeviceName(), target);
  if (auto* typed = dynamic_cast<CIDevice*>(object); typed && typed->IsPlaying(0))
    for (int j = 0; j < kPreviewWindows; ++j) {
      CVideoPViewDlg* window = PreviewWnd(j);
      if (window->ShownChannel() != object)
        continue;
      // Dropping a channel on the window that already plays it changes nothing; shown elsewhere,
      // it is detached there first and so moves to the target.
      if (j == target)
        return 0;
      window->DetachChannel();
    }
  SelectWindow(target);
  m_selectedWnd->OpenChannel(object);
  return 0;
}

// One window talks at a time. With a talk running the call just ends it and ignores the index, so
// moving the talk to another window takes two calls.
int CVideoMngDlg::OnToggleTalk(int index) {
  if (m_talk) {
    if (CVideoPViewDlg* window = PreviewWnd(m_talkIndex); window && window->ShownChannel())
      window->SetTalk(0);
    m_talk = 0;
    m_talkIndex = -1;
    return 0;
  }
  SelectWindow(index);
  // The talk is recorded only when the window could start it; after a failure m_talk stays 0 and
  // the next call tries again.
  if (m_selectedWnd->SetTalk(1)) {
    m_talk = 1;
    m_talkIndex = m_selectedWnd->Index();
  }
  return 0;
}

// One window sounds at a time, and the one that does is silenced first. Unlike talk, the sound
// moves in one call: with window 2 sounding, (0, 5) silences 2 and starts 5, while (1, 5) stops
// after silencing 2.
int CVideoMngDlg::OnToggleSound(int turnOffOnly, int index) {
  if (m_sound) {
    if (CVideoPViewDlg* window = PreviewWnd(m_soundIndex))
      window->SetSound(0);
    m_sound = 0;
    m_soundIndex = -1;
  }
  if (turnOffOnly)
    return 0;
  SelectWindow(index);
  if (!m_selectedWnd->SetSound(1))
    return 0;
  m_sound = 1;
  m_soundIndex = m_selectedWnd->Index();
  for (int j = 0; j < kPreviewWindows; ++j) {
    CVideoPViewDlg* window = PreviewWnd(j);
    CDeviceBase* channel = window->ShownChannel();
    CIDevice* parent = ParentOf(channel);
    // The DVR call counts channels from 0 while the device numbers them from 1, hence the minus 1.
    // The selected window's channel gets 0, the other playing ones 1.
    if (window->IsPlaying() && parent && parent->GetDevType() == DEVTYPE_DVR)
      CDVRDevice::SetSoundState(int(channel->GetChannelNumber()) - 1,
                                window == m_selectedWnd ? 0 : 1);
  }
  return 0;
}

// Clears the talk or sound record only when the given window holds it, so closing window 3 leaves
// the sound of window 5 alone.
void CVideoMngDlg::ForgetAudioWindow(int index, bool sound) {
  int& on = sound ? m_sound : m_talk;
  int& window = sound ? m_soundIndex : m_talkIndex;
  if (on && window == index) {
    on = 0;
    window = -1;
  }
}

void CVideoMngDlg::SwapWindows(int a, int b) {
  CVideoPViewDlg* first = PreviewWnd(a);
  CVideoPViewDlg* second = PreviewWnd(b);
  if (a == b || !first || !second)
    return;
  // The draw callbacks come off before the positions and indices change under them.
  first->RemoveDrawCallback();
  second->RemoveDrawCallback();
  const QRect cellA = first->CellRect();
  const QRect cellB = second->CellRect();
  first->setGeometry(cellB);
  first->SetCellRect(cellB);
  first->SetWndIndex(0, b);
  second->setGeometry(cellA);
  second->SetCellRect(cellA);
  second->SetWndIndex(0, a);
  // The map must agree with the index each window was just given. m_owned keeps its order, so
  // ownership is not touched by a swap.
  m_map[size_t(a)] = second;
  m_map[size_t(b)] = first;
  SelectWindow(b);
  // Talk and sound stay with their windows: if window 1 sounds and swaps with 3, the sound index
  // becomes 3, and a later toggle silences the right one.
  for (const auto& [window, index] : {std::pair{first, b}, std::pair{second, a}}) {
    if (window->TalkOn())
      m_talkIndex = index;
    if (window->SoundOn())
      m_soundIndex = index;
  }
}

void CVideoMngDlg::ShowSingleWindow(CVideoPViewDlg* window) {
  setUpdatesEnabled(false);
  m_single = 1;
  for (const auto& other : m_owned)
    if (other.get() != window)
      other->hide();
  // Set directly, because SelectWindow leaves m_selectedWnd alone once m_single is set.
  m_selected = window->Index();
  m_selectedWnd = window;
  window->setGeometry(MaximisedRect());
  window->show();
  setUpdatesEnabled(true);
  update();
}

void CVideoMngDlg::RestoreFromSingleWindow(CVideoPViewDlg* window) {
  setUpdatesEnabled(false);
  // Cleared before ShowPage, which otherwise would keep the grid hidden, and before SelectWindow,
  // which otherwise would not move m_selectedWnd. m_resizing keeps the layout from selecting the
  // page's first window.
  m_single = 0;
  m_resizing = 1;
  ShowPage(m_page);
  SelectWindow(window->Index());
  setUpdatesEnabled(true);
  update();
}

LRESULT CVideoMngDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Holds a device only for the open and drop messages; for the sound toggle wParam is a number
  // and this pointer is not used.
  auto* object = reinterpret_cast<CDeviceBase*>(wParam);
  switch (message) {
  case WM_OPEN_DEVICE_VIDEO: return OnOpenDevice(object, int(lParam));
  case WM_TREE_ITEM_DROP: return OnTreeItemDrop(object, int(lParam));
  case WM_AUTO_PREVIEW: RestoreWindowState(); return 0;
  case WM_TOGGLE_TALK: return OnToggleTalk(int(lParam));
  case WM_TOGGLE_SOUND: return OnToggleSound(int(wParam), int(lParam));
  default: return 0;
  }
}

void CVideoMngDlg::SetFullScreen(int enter) {
  if (bool(enter) == m_fullScreen)
    return;
  m_fullScreen = enter != 0;
  if (m_fullScreen) {
    m_normalParent = parentWidget();
    if (m_host.ShowFullScreen(m_normalParent ? m_normalParent : this)) {
      setParent(&m_host);
      setGeometry(m_host.rect());
      // Qt hides a widget when its parent changes, so it has to be shown again after each move
      // between the hosts.
      show();
    }
  } else {
    setParent(m_normalParent);
    m_host.hide();
    setGeometry(m_normalRect);
    show();
  }
}

// Starts from the grid's own width, which is the answer when no window is shown. isVisibleTo
// counts windows meant to be shown even while the grid itself is hidden.
int CVideoMngDlg::NarrowestShownWidth() const {
  int narrowest = width();
  for (const auto& window : m_owned)
    if (window->isVisibleTo(this))
      narrowest = std::min(narrowest, window->width());
  return narrowest;
}

void CVideoMngDlg::ShowWindowToolbars(int show) {
  m_showToolbars = show ? 1 : 0;
  LiveViewContext().ShowCaption = m_showToolbars;
  if (const auto& save = LiveViewContext().SaveShowCaption)
    save(m_showToolbars);
  for (const auto& window : m_owned)
    window->ShowTitleStrip(m_showToolbars);
}

namespace {

// The saved windows are shared by every user: a save replaces only the rows of the channels the
// user is given, and the previews another user saved of his channels stay for him.
bool DeleteGivenWindowRows() {
  // The ids are gathered first and the recordset closes with its block, so rows are not deleted
  // from a table still being read.
  std::vector<int> given;
  {
    db::Recordset rows = OpenRecordset(QStringLiteral("SELECT WndID, PreID FROM [WndMng]"));
    if (!rows.IsOpen())
      return false;
    for (; !rows.IsEOF(); rows.MoveNext())
      if (IsChannelIdShownToUser(UINT(VariantToInt(rows.Field(QStringLiteral("PreID"))))))
        given.push_back(VariantToInt(rows.Field(QStringLiteral("WndID"))));
  }
  // Stops at the first delete that fails and reports it, which ends the save; with no rows to
  // delete it succeeds.
  return std::all_of(given.begin(), given.end(), [](int id) {
    return ExecuteSql(QStringLiteral("delete from WndMng where WndID = ?"), {id});
  });
}

} // namespace

// Replaces the saved previews in one transaction. With saving switched off the user's old rows
// still go and none are written. The split count is saved afterwards whatever became of the rows.
void CVideoMngDlg::SaveWindowState() {
  InTransaction([this] {
    if (!DeleteGivenWindowRows())
      return false;
    if (!LiveViewContext().PreviewWndSave)
      return true;
    for (int i = 0; i < kPreviewWindows; ++i) {
      // Read through the map, so a window that was swapped is saved under the place where it now
      // stands.
      const CVideoPViewDlg* window = PreviewWnd(i);
      const CDeviceBase* channel = window->ShownChannel();
      if (!window->IsPlaying() || !channel)
        continue;
      const QString index = QString::number(i), type = QStringLiteral("0");
      const int id = int(channel->GetDevID());
      // The trace shows the statement with its values; the database gets them bound.
      DebugTrace(u"SaveWindowStatus:%s\n",
                 FormatText(u"insert into WndMng(WndIndex,PreType,PreID) values('%s','%s','%d')",
                            index, type, id));
      if (!ExecuteSql(QStringLiteral("insert into WndMng(WndIndex,PreType,PreID) values(?,?,?)"),
                      {index, type, id}))
        return false;
    }
    return true;
  });
  if (const auto& save = LiveViewContext().SaveSplitCount)
    save(m_count);
}

void CVideoMngDlg::RestoreWindowState() {
  db::Recordset rows = OpenRecordset(QStringLiteral("SELECT * FROM [WndMng] order by WndID asc"));
  if (!rows.IsOpen())
    return;
  DebugTrace(u"AutoPreview::WndMng count=%d\n", GetTableRowCount(QStringLiteral("WndMng")));
  for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
    const QString type = VariantToString(rows.Field(QStringLiteral("PreType")));
    const QString id = VariantToString(rows.Field(QStringLiteral("PreID")));
    const QString index = VariantToString(rows.Field(QStringLiteral("WndIndex")));
    // Text that is no number turns into 0: as a channel id it is skipped, as an index it means the
    // first window.
    OpenSavedChannel(id.toInt(), index.toInt());
    DebugTrace(u"AutoPreview:strType:%s, strID=%s, strIndex=%s\n", type, id, index);
  }
}

// Returns 0 without opening when the saved id or index is void, when the channel is no longer in
// the cache, or when the grid has no such window.
int CVideoMngDlg::OpenSavedChannel(int channelId, int index) {
  if (index == -1 || channelId == 0)
    return 0;
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* channel = cache ? cache->FindChannelByID(UINT(channelId)) : nullptr;
  CVideoPViewDlg* window = PreviewWnd(index);
  return channel && window ? window->OpenChannel(channel) : 0;
}

void CVideoMngDlg::CloseAllWindows() {
  for (const auto& window : m_owned)
    if (window->ShownChannel())
      window->CloseShownChannel();
  // Reset after the closing, so neither audio nor the record-all flag refers to a window that
  // shows nothing.
  m_talk = m_sound = 0;
  m_talkIndex = m_soundIndex = -1;
  LiveViewContext().RecordAllFlag = 0;
  SelectWindow(0);
}

// Flips the record-all flag, lets PlanRecordAll decide from the playing windows what each should
// do, then carries the plan out.
void CVideoMngDlg::ToggleRecordAll() {
  std::atomic<int>& flag = LiveViewContext().RecordAllFlag;
  flag = !flag.load();
  std::vector<CVideoPViewDlg*> playing;
  std::vector<RECORD_ALL_WINDOW> states;
  for (const auto& window : m_owned) {
    CDeviceBase* channel = window->ShownChannel();
    CIDevice* parent = ParentOf(channel);
    if (!window->IsPlaying() || !parent)
      continue;
    // Both lists grow together, so entry i of the states, and of the steps planned from them,
    // belongs to playing[i].
    playing.push_back(window.get());
    states.push_back({channel->GetRecScheduleID() != 0,
                      parent->IsRecording(long(channel->GetChannelNumber())) != 0});
  }
  const RECORD_ALL_PLAN plan = PlanRecordAll(flag.load() != 0, states);
  if (plan.message)
    MyMessageBox(GetLanText(10887), GetLanText(10292), 0).DoModal();
  // The plan has the last word on the flag, which may differ from the flipped value it was given.
  flag = plan.flag ? 1 : 0;
  for (size_t i = 0; i < playing.size(); ++i)
    if (plan.steps[i] != RecordStep::Keep)
      playing[i]->RecordByRecordAll(plan.steps[i] == RecordStep::Start ? 1 : 0);
  if (m_selectedWnd)
    m_selectedWnd->UpdateToolbarState();
}

CVideoPViewDlg* GetPreviewWnd(int index) {
  CVideoMngDlg* grid = GetVideoMngDlg();
  return grid ? grid->PreviewWnd(index) : nullptr;
}

// Null when no grid is registered as well as when none of its windows is selected, so callers need
// a single check.
CVideoPViewDlg* GetSelectedPreviewWnd() {
  CVideoMngDlg* grid = GetVideoMngDlg();
  return grid ? grid->SelectedPreviewWnd() : nullptr;
}

void CloseAllPreviewWnds() {
  if (CVideoMngDlg* grid = GetVideoMngDlg())
    grid->CloseAllWindows();
}
