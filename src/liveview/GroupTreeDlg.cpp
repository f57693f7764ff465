/*
 * Shows the view groups as a tree and runs their cyclic preview. The groups live in m_groups by
 * ID; each group and member there points to its tree node, and m_schemes holds the groups that
 * take part in the cycle, so an edit has to bring store, node and scheme along together.
 * StartCycle opens the first scheme and starts a timer, whose ticks lead through OnTimer to
 * DoCycle, which closes one group and opens the next in separate steps. Menu commands and drops
 * arrive in WindowProc and work on the selected or dropped node.
 */
#include "liveview/GroupTreeDlg.h"

#include "device/DeviceCache.h"
#include "device/DeviceRemoval.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/DlgDev.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "liveview/AddGroupDlg.h"
#include "liveview/GroupRows.h"
#include "liveview/GroupRules.h"
#include "liveview/VideoMngDlg.h"
#include "widgets/DragTreeCtrl.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinPalette.h"
#include "widgets/WidgetMessages.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>

namespace {

// The ID role holds a group ID on a group node and a ChannelID on a member node; the two ranges
// may overlap, so the image role is what tells the kinds apart.
constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kGroupTreeItemHeight = 20;

// A tick of the cycle timer that arrives while the cycle switches (a window's open or close may
// run an event loop) does nothing.
std::atomic<bool> g_inCycle{false};

// One query for the whole program, created on first use. While none is set, OpenGroup goes ahead
// without asking for the page.
std::function<int()>& ToolBarPageQuery() {
  static std::function<int()> query;
  return query;
}

// Accepts null, as dynamic_cast of a null pointer gives null, so a failed channel lookup can be
// passed in unchecked.
CIDevice* ParentOf(CDeviceBase* channel) {
  auto* object = dynamic_cast<CIDevice*>(channel);
  return object ? object->GetParentDevice() : nullptr;
}

// The node has no parent yet; whoever adds it to a tree or to another node hands over its
// ownership.
QTreeWidgetItem* MakeNode(const QString& text, int id, int image) {
  auto* node = new QTreeWidgetItem(QStringList(text));
  node->setIcon(0, GroupNodeIcon(image));
  node->setData(0, kIdRole, id);
  node->setData(0, kImageRole, image);
  return node;
}

// Reports the release of the right button in viewport coordinates, which itemAt expects. It
// returns false, so the tree still handles the event itself.
class RightClickFilter : public QObject {
public:
  RightClickFilter(QObject* parent, std::function<void(QPoint)> f)
      : QObject(parent), f_(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton)
        f_(mouse->position().toPoint());
    }
    return false;
  }

private:
  std::function<void(QPoint)> f_;
};

} // namespace

// Item views get their mouse events on the viewport, so the filter sits there. It is a child of
// the tree and goes with it; what f captures must live as long.
void OnTreeRightClick(QTreeWidget* tree, std::function<void(QPoint)> f) {
  tree->setContextMenuPolicy(Qt::PreventContextMenu);
  tree->viewport()->installEventFilter(new RightClickFilter(tree, std::move(f)));
}

QTreeWidgetItem* MakeGroupNode(const QString& text, int id) {
  return MakeNode(text, id, kGroupImage);
}

QTreeWidgetItem* MakeMemberNode(const QString& text, int channelId) {
  return MakeNode(text, channelId, kGroupMemberImage);
}

// A null item gives 0, which findGroup refuses, so callers need no check of their own.
int GroupNodeId(const QTreeWidgetItem* item) { return item ? item->data(0, kIdRole).toInt() : 0; }

bool IsGroupNode(const QTreeWidgetItem* item) {
  return item && item->data(0, kImageRole).toInt() == kGroupImage;
}

namespace {

QPixmap NodePixmap(int image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (image == kGroupMemberImage) {
    // A camera: body and lens.
    painter.setPen(QColor(40, 70, 90));
    painter.setBrush(QColor(120, 190, 230));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 10, 7), 1.5, 1.5);
    QPainterPath lens;
    lens.moveTo(11.5, 6.5);
    lens.lineTo(15.5, 4.5);
    lens.lineTo(15.5, 11.5);
    lens.lineTo(11.5, 9.5);
    lens.closeSubpath();
    painter.drawPath(lens);
  } else {
    // Four windows of a grid; the selected group's are lit.
    const QColor fill = image == kGroupSelectedImage ? QColor(250, 200, 60) : QColor(5, 150, 210);
    painter.setPen(QColor(30, 40, 50));
    painter.setBrush(fill);
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col)
        painter.drawRect(QRectF(1.5 + col * 7, 1.5 + row * 7, 6, 6));
  }
  return pixmap;
}

} // namespace

QIcon GroupNodeIcon(int image) {
  QIcon icon(NodePixmap(image));
  // A group node shows the selected group's image while it is selected.
  if (image == kGroupImage)
    icon.addPixmap(NodePixmap(kGroupSelectedImage), QIcon::Selected);
  return icon;
}

CGroupTreeDlg::CGroupTreeDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath("ServerTreeBk.bmp")) {
  setObjectName(QStringLiteral("CGroupTreeDlg"));
  OnInitDialog();
  // Registered after OnInitDialog, so the tree and the store exist before a removal can reach
  // DropMembersOf.
  ListenToDeviceRemoval(this, [this](const REMOVED_OBJECTS& removed) { DropMembersOf(removed); });
}

// The registration is withdrawn only if it still names this panel; another panel registered since
// then keeps its place.
CGroupTreeDlg::~CGroupTreeDlg() {
  DetachMessages();
  if (GetGroupTreeDlg() == this)
    RegisterGroupTreeDlg(nullptr, nullptr);
}

void CGroupTreeDlg::OnInitDialog() {
  m_tree = new TDragTreeCtrl(this);
  m_tree->setObjectName(QString::number(IDC_TREE));
  m_tree->setIconSize(QSize(16, 16));
  m_tree->setRootIsDecorated(true);
  m_tree->setUniformRowHeights(true);
  m_tree->setStyleSheet(QStringLiteral("QTreeView { background: transparent; color: %1; "
                                       "border: none; } QTreeView::item { height: %2px; }")
                            .arg(QColor(SkinPalette::Text).name())
                            .arg(kGroupTreeItemHeight));
  m_tree->EnableDrag(TRUE);
  OnTreeRightClick(m_tree, [this](QPoint pos) { OnRClickTree(pos); });
  RefillGroupTree();
}

void CGroupTreeDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), m_background);
}

void CGroupTreeDlg::resizeEvent(QResizeEvent*) { m_tree->setGeometry(rect()); }

void CGroupTreeDlg::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter never close the panel's host.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}

// ---- the store

GROUP_INFO* CGroupTreeDlg::findGroup(int id) {
  // Besides being in the map, an ID must lie between 1 and the number of groups, so the lookup
  // counts on IDs that run from 1 without gaps: with three groups, only 1 to 3 are accepted.
  const auto found = m_groups.find(id);
  return id < 1 || id > int(m_groups.size()) || found == m_groups.end() ? nullptr : &found->second;
}

const GROUP_INFO* CGroupTreeDlg::findGroup(int id) const {
  // The lookup changes nothing, so the cast only lets both forms share it; the result is const
  // again.
  return const_cast<CGroupTreeDlg*>(this)->findGroup(id);
}

int CGroupTreeDlg::RefillGroupTree() {
  // Clearing the tree deletes the nodes that m_groups still points to. LoadGroups must follow at
  // once, as it drops those entries before anything can use the dead pointers.
  m_tree->clear();
  LoadGroups();
  for (auto& [id, group] : m_groups) {
    QTreeWidgetItem* node = MakeGroupNode(group.name, id);
    m_tree->addTopLevelItem(node);
    group.treeItem = node;
    for (GROUP_CHANNEL& member : group.channels)
      insertMember(node, member);
  }
  return 1;
}

// Writes the new node into the caller's entry, so member must be the stored one or be copied into
// the store afterwards.
HTREEITEM CGroupTreeDlg::insertMember(HTREEITEM groupNode, GROUP_CHANNEL& member) {
  QTreeWidgetItem* node = MakeMemberNode(member.name, member.ChannelID);
  groupNode->addChild(node);
  member.treeItem = node;
  return node;
}

// Rebuilds the store and the schemes but no nodes. Without a connection both stay empty.
void CGroupTreeDlg::LoadGroups() {
  m_groups.clear();
  m_schemes.Clear();
  if (!AppConnection())
    return;
  std::vector<GROUP_ROW> rows;
  ReadGroupRows(rows); // a failure was shown; the rows read so far stay
  for (const GROUP_ROW& row : rows) {
    GROUP_INFO group;
    group.ID = row.ID;
    group.name = GroupText(row.GroupName.isEmpty()
                               ? GetLanText(kTextGroupNamePrefix) + QString::number(row.ID)
                               : row.GroupName);
    group.Delay = row.Delay;
    group.Layout = row.Layout;
    LoadGroupChannels(group, row.ID);
    // Needs the members loaded just before. A stored flag counts only if this user sees members in
    // the group: with Circle 1 and an empty list the group gets 0, stays out of the schemes and
    // has its row reset below.
    group.Circle = row.Circle != 0 && !group.channels.empty() ? 1 : 0;
    m_groups[row.ID] = group;
    if (group.Circle)
      m_schemes.Add(group);
    else
      ResetGroupCircle(row.ID);
  }
}

// The reader appends, so the group must come in with an empty list. After a failed read it simply
// has no members.
void CGroupTreeDlg::LoadGroupChannels(GROUP_INFO& group, int groupId) {
  ReadGroupChannels(groupId, TreeContext().UserID.load(), group.channels);
}

int CGroupTreeDlg::GetGroupInfo(int id, GROUP_INFO& out) const {
  const GROUP_INFO* group = findGroup(id);
  if (!group)
    return 0;
  // The caller gets a copy, which does not follow later changes of the store.
  out = *group;
  return 1;
}

// The group's own name is left out, so saving it under an unchanged name is no duplicate.
QStringList CGroupTreeDlg::OtherGroupNames(int id) const {
  QStringList names;
  for (const auto& [groupId, group] : m_groups)
    if (groupId != id)
      names << group.name;
  return names;
}

int CGroupTreeDlg::AddChannelToGroup(HTREEITEM groupNode, int id, GROUP_CHANNEL& entry) {
  GROUP_INFO* group = findGroup(id);
  if (!group || !groupNode)
    return 0;
  // The node is made first because it is written into entry; the copy pushed next would otherwise
  // lack it, and a later removal could not delete the node.
  insertMember(groupNode, entry);
  group->channels.push_back(entry);
  DebugTrace(u"Group channel hItem = %p hCurItem2 = %p\n", static_cast<void*>(groupNode),
             static_cast<void*>(entry.treeItem));
  // A group already cycling just gains the channel. One outside the cycle joins it only with its
  // first member; if it had members and was left out, it stays out.
  if (m_schemes.Contains(id)) {
    m_schemes.AddChannel(id, entry);
  } else if (group->channels.size() == 1) {
    group->Circle = 1;
    m_schemes.Add(*group);
  }
  return 1;
}

int CGroupTreeDlg::GetGroupChannel(GROUP_CHANNEL& out, int channelId, int groupId) const {
  const GROUP_INFO* group = findGroup(groupId);
  if (!group)
    return 0;
  for (const GROUP_CHANNEL& member : group->channels)
    if (member.ChannelID == channelId) {
      out = member;
      return 1;
    }
  return 0;
}

int CGroupTreeDlg::RemoveChannelFromGroup(HTREEITEM node, int groupId, int channelId) {
  // Deleting the item also takes it out of its parent. This happens before the group is looked up,
  // so the node is gone even when 0 is returned; a null node does no harm.
  delete node;
  GROUP_INFO* group = findGroup(groupId);
  if (!group)
    return 0;
  auto& channels = group->channels;
  const auto found = std::find_if(channels.begin(), channels.end(),
                                  [channelId](const auto& c) { return c.ChannelID == channelId; });
  if (found == channels.end())
    return 0;
  channels.erase(found);
  if (!channels.empty()) {
    if (m_schemes.Contains(groupId))
      m_schemes.RemoveChannel(groupId, channelId);
    return 1;
  }
  // The last member has gone, so the group leaves the cycle, and the timer stops if no other group
  // is left to show.
  m_schemes.Remove(groupId);
  group->Circle = 0;
  if (m_cycling && m_schemes.IsEmpty())
    StopCycleTimer();
  return 1;
}

int CGroupTreeDlg::ClearGroup(int groupId) {
  GROUP_INFO* group = findGroup(groupId);
  if (!group)
    return 0;
  m_schemes.Remove(groupId);
  if (m_cycling && m_schemes.IsEmpty())
    StopCycleTimer();
  group->channels.clear();
  // takeChildren hands the nodes over to the caller, so they have to be deleted here. The group's
  // own node stays.
  if (group->treeItem)
    qDeleteAll(group->treeItem->takeChildren());
  return 1;
}

int CGroupTreeDlg::UpdateGroup(int id, const QString& name, int delay, int circle, int layout) {
  GROUP_INFO* group = findGroup(id);
  if (!group)
    return 0;
  group->Delay = delay;
  group->Circle = circle;
  group->Layout = layout;
  group->name = GroupText(name);
  if (group->treeItem)
    group->treeItem->setText(0, group->name);
  if (circle) {
    // When Update finds nothing to change, the group was not cycling yet and is added; one that
    // cycles already is refreshed from the edited fields.
    if (!m_schemes.Update(id, *group))
      m_schemes.Add(*group);
  } else {
    m_schemes.Remove(id);
  }
  return 1;
}

int CGroupTreeDlg::ReloadGroupChannels(int groupId) {
  // Emptying comes first because LoadGroupChannels appends; without it the members and their nodes
  // would double. Its success also proves that the group exists, so the next lookup needs no
  // check.
  if (!ClearGroup(groupId))
    return 0;
  GROUP_INFO* group = findGroup(groupId);
  LoadGroupChannels(*group, groupId);
  if (group->treeItem)
    for (GROUP_CHANNEL& member : group->channels)
      insertMember(group->treeItem, member);
  return 1;
}

// Looks through the members of the loaded groups, so channels hidden from the user are not found
// even though their rows remain.
BOOL CGroupTreeDlg::IsChannelInGroup(UINT channelId) {
  return std::any_of(m_groups.begin(), m_groups.end(), [channelId](const auto& entry) {
    const auto& channels = entry.second.channels;
    return std::any_of(channels.begin(), channels.end(),
                       [channelId](const auto& c) { return c.ChannelID == int(channelId); });
  });
}

void CGroupTreeDlg::RemoveChannelFromGroups(UINT channelId) {
  for (auto& [id, group] : m_groups) {
    // Removal changes the list walked, so each member is looked for again.
    for (;;) {
      const auto found =
          std::find_if(group.channels.begin(), group.channels.end(),
                       [channelId](const auto& c) { return c.ChannelID == int(channelId); });
      if (found == group.channels.end())
        break;
      RemoveChannelFromGroup(found->treeItem, id, int(channelId));
    }
  }
}

void CGroupTreeDlg::DropMembersOf(const REMOVED_OBJECTS& removed) {
  for (auto& [id, group] : m_groups)
    for (int i = int(group.channels.size()) - 1; i >= 0; --i) {
      // Copied, because the removal erases the entry. The walk runs from the end so that an erase
      // shifts only entries already visited: dropping index 2 leaves 1 and 0 where they were.
      const GROUP_CHANNEL member = group.channels[size_t(i)];
      if (removed.channelIds.contains(UINT(member.ChannelID)) ||
          removed.devIds.contains(UINT(member.DevID)))
        RemoveChannelFromGroup(member.treeItem, id, member.ChannelID);
    }
  if (removed.rowsDeleted) // rows that stay keep their positions until they are loaded again
    CloseSeqGaps();
}

void CGroupTreeDlg::CloseSeqGaps() {
  if (!CloseGroupSeqGaps(TreeContext().UserID.load()))
    return; // shown by the database layer; the rows and the store stay as they were
  // Repeats in memory what the rows just got, without loading them again: members at 0 and 2 now
  // stand at 0 and 1. The schemes are updated as well, so the next turn opens the channels in the
  // new windows.
  for (auto& [id, group] : m_groups) {
    for (size_t i = 0; i < group.channels.size(); ++i)
      group.channels[i].GroupSeq = int(i);
    m_schemes.Update(id, group);
  }
}

// ---- the cyclic preview

int CGroupTreeDlg::StartCycle() {
  GROUP_INFO scheme;
  // Without a group to begin with, 0 is returned before any window is closed, so the running
  // preview stays.
  if (!m_schemes.Begin(scheme))
    return 0;
  m_schemes.running = 1;
  m_schemes.dwell = scheme.Delay;
  CloseAllPreviewWnds();
  OpenGroup(scheme);
  DebugTrace(u"start Cycle 1 %lld\n", static_cast<long long>(Clock::instance().tickMs()));
  // Taken after the group has been opened, so the time spent opening does not shorten its stay.
  // State 0 below means that a group is on screen and closing is the next step.
  m_startTick = Clock::instance().tickMs();
  m_schemes.state = 0;
  m_timerId = SetTimer(kCycleTimer, kCycleTimerMs);
  m_cycling = 1;
  m_paused = 0;
  return 1;
}

// An ID of 0 means no timer, so repeated calls do no harm. The schemes keep their place; StopCycle
// is the one that resets them too.
void CGroupTreeDlg::StopCycleTimer() {
  if (m_timerId != 0)
    KillTimer(m_timerId);
  m_timerId = 0;
  m_cycling = 0;
}

void CGroupTreeDlg::StopCycle() {
  StopCycleTimer();
  m_schemes.Reset();
  m_paused = 0;
}

void CGroupTreeDlg::OpenGroup(const GROUP_INFO& group) {
  const auto& page = ToolBarPageQuery();
  if ((page && page() != 0) || group.channels.empty())
    return;
  // The layout is set before the windows are fetched, since each member's GroupSeq picks the
  // window it opens in.
  if (CVideoMngDlg* grid = GetVideoMngDlg())
    grid->SetSplitMode(group.Layout, 0);
  TDeviceCache* cache = GetDeviceCache();
  for (const GROUP_CHANNEL& member : group.channels) {
    CDeviceBase* channel = cache ? cache->FindChannelByID(UINT(member.ChannelID)) : nullptr;
    CIDevice* parent = ParentOf(channel);
    CVideoPViewDlg* window = GetPreviewWnd(member.GroupSeq);
    // A member whose device is missing or not logged in, or that has no window, is skipped; the
    // others still open in their own windows, so a gap shows instead of a shift.
    if (!parent || !parent->IsLogined() || !window) {
      DebugTrace(u"Find Device[%d] Failed\n", member.ChannelID);
      continue;
    }
    DebugTrace(u"OpenGroup[%s] Camera[%s] PlayWindow[%d]\n", group.name, channel->GetDeviceName(),
               member.GroupSeq);
    window->OpenChannel(channel);
  }
}

void CGroupTreeDlg::SetToolBarPageQuery(std::function<int()> query) {
  ToolBarPageQuery() = std::move(query);
}

void CGroupTreeDlg::StopScheme(const GROUP_INFO& group) {
  TDeviceCache* cache = GetDeviceCache();
  for (size_t i = 0; i < group.channels.size(); ++i) {
    const GROUP_CHANNEL& member = group.channels[i];
    DebugTrace(u"StopScheme FindDeviceStart [%d]\n", int(i));
    CDeviceBase* channel = cache ? cache->FindChannelByID(UINT(member.ChannelID)) : nullptr;
    if (!channel) {
      DebugTrace(u"Find Device[%d] Failed\n", member.ChannelID);
      continue;
    }
    DebugTrace(u"StopScheme FindDeviceEnd  [%d]\n", int(i));
    // An index of -1 means that the channel has no window to close, so its live view is stopped at
    // the parent device and its icon set here. Otherwise closing the window ends it.
    if (channel->GetWndIndex() == -1) {
      if (CIDevice* parent = ParentOf(channel))
        parent->StopLiveView(long(channel->GetChannelNumber()));
      ChangeChIcon(kChannelLinked, channel, 0);
      DebugTrace(u"StopScheme StopLiveView UnWnd eee [%d]gUID[%s]\n", int(i),
                 channel->GetDeviceGuid());
    } else if (CVideoPViewDlg* window = GetPreviewWnd(channel->GetWndIndex())) {
      window->CloseChannel();
    }
  }
}

void CGroupTreeDlg::OnTimer(UINT_PTR id) {
  if (id != kCycleTimer)
    return;
  // The timer ticks more often than groups change; most of the work is this check, and nothing
  // happens until the dwell has run out.
  if (DwellRemaining(m_schemes.dwell, m_startTick, Clock::instance().tickMs()) > 0)
    return;
  // exchange returns the former value: the first tick gets false and goes on, a nested one gets
  // true and leaves. The flag is cleared once DoCycle returns.
  if (g_inCycle.exchange(true))
    return;
  DoCycle();
  g_inCycle = false;
}

void CGroupTreeDlg::DoCycle() {
  // A single cycling group stays on screen without being reopened.
  if (!m_schemes.running || m_schemes.GetCount() <= 1)
    return;
  GROUP_INFO scheme;
  // A change takes two ticks. With a dwell of 10, the first tick after 10 seconds closes the
  // windows and sets state 1. It leaves m_startTick alone, so the dwell still counts as over and
  // the next tick comes straight here to open the next group, take its delay and start the clock
  // again.
  if (m_schemes.state == 0) {
    m_schemes.GetCurrent(scheme);
    CloseAllPreviewWnds();
    DebugTrace(u"DoCycle ChangeScheme[%s] %lld, Finish one turn\n", scheme.name,
               static_cast<long long>(Clock::instance().tickMs()));
    m_schemes.state = 1;
    return;
  }
  m_schemes.Next(scheme);
  DebugTrace(u"DoCycle StartScheme[%s] %lld\n", scheme.name,
             static_cast<long long>(Clock::instance().tickMs()));
  m_schemes.dwell = scheme.Delay;
  OpenGroup(scheme);
  m_schemes.state = 0;
  m_startTick = Clock::instance().tickMs();
}

// ---- menu and drop

GROUP_INFO* CGroupTreeDlg::selectedGroup() {
  QTreeWidgetItem* item = m_tree->currentItem();
  return IsGroupNode(item) ? findGroup(GroupNodeId(item)) : nullptr;
}

void CGroupTreeDlg::OnRClickTree(QPoint pos) {
  QTreeWidgetItem* item = m_tree->itemAt(pos);
  if (!item)
    return;
  // The clicked node is made current because the menu's commands arrive later as messages and find
  // their group through selectedGroup.
  m_tree->setCurrentItem(item);
  const GROUP_INFO* group = selectedGroup();
  if (!group)
    return;
  TrackTreeMenu(
      GetSafeHwnd(), kMenuWidth,
      GroupTreeMenu(!group->channels.empty(), TreeContext().PreviewMode.load(), group->Circle));
}

void CGroupTreeDlg::OnPreviewGroup() {
  if (const GROUP_INFO* group = selectedGroup()) {
    // A copy, because closing windows may run an event loop in which the store can change and
    // leave the pointer stale.
    const GROUP_INFO shown = *group;
    CloseAllPreviewWnds();
    OpenGroup(shown);
  }
}

void CGroupTreeDlg::OnGroupProperties() {
  const GROUP_INFO* group = selectedGroup();
  if (!group)
    return;
  // The dialog works on copies of the fields, and nothing is read back here after it closes.
  TAddGroupDlg dialog(window());
  dialog.m_mode = 1;
  dialog.m_groupId = group->ID;
  dialog.m_name = group->name;
  dialog.m_delay = group->Delay;
  dialog.m_layout = group->Layout;
  dialog.m_circle = group->Circle;
  dialog.m_channelCount = int(group->channels.size());
  dialog.DoModal();
}

void CGroupTreeDlg::PlayGroupNext() {
  GROUP_INFO current;
  if (m_schemes.GetCurrent(current))
    StopScheme(current);
  const GROUP_INFO* group = selectedGroup();
  // State 1 makes the next DoCycle skip its closing step, as StopScheme has already ended the
  // current group, and open a group at once.
  if (group && m_schemes.SelectNext(group->ID))
    m_schemes.state = 1;
}

void CGroupTreeDlg::OnItemDrop(WPARAM handle) {
  QTreeWidgetItem* item = m_tree->DroppedItem(handle);
  // -1 stands for a drop outside the preview windows, and also for a missing grid. Only a drop
  // onto a window is refused while the preview mode is not the single one.
  const int window = GetVideoGrid() ? GetVideoGrid()->HitTestWindow(QCursor::pos()) : -1;
  if (window != -1 && TreeContext().PreviewMode.load() != kPreviewSingle) {
    MyMessageBox::Show(GetLanText(kTextNoDropWhileCycling), GetLanText(10292), 0);
    return;
  }
  if (window != -1)
    DebugTrace(u"QueryDrayInWnd nWndIndex = %d\n", window);
  OpenDroppedGroup(item);
}

void CGroupTreeDlg::OpenDroppedGroup(QTreeWidgetItem* item) {
  // A member node's ChannelID is looked up among the group IDs too, as the group tree always did.
  if (const GROUP_INFO* group = item ? findGroup(GroupNodeId(item)) : nullptr) {
    const GROUP_INFO shown = *group;
    OpenGroup(shown);
  }
}

LRESULT CGroupTreeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TREE_ITEM_DROP) {
    OnItemDrop(wParam);
  } else if (message == WM_COMMAND) {
    // The command ID is in the low 16 bits of wParam; the rest is masked off before comparing.
    switch (UINT(wParam & 0xFFFF)) {
    case ID_GROUP_PREVIEW: OnPreviewGroup(); break;
    case ID_GROUP_PROPERTIES: OnGroupProperties(); break;
    case ID_GROUP_PLAY_NEXT: PlayGroupNext(); break;
    default: break;
    }
  }
  return 0;
}

// Ends every live preview and the cycle; the preview mode is left to the caller.
void StopAllPreview() {
  // The playing channels are collected before any is closed, so the loop does not depend on a list
  // that closing may change.
  TDeviceCache::DeviceList playing;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetPlayingChannels(playing);
  for (CDeviceBase* channel : playing) {
    CIDevice* parent = ParentOf(channel);
    if (channel->GetWndIndex() != -1) {
      if (CVideoPViewDlg* window = GetPreviewWnd(channel->GetWndIndex())) {
        DebugTrace(u"PreviewStop [%s]\n", parent ? parent->GetDeviceName() : QString());
        window->CloseChannel();
      }
    } else if (parent) {
      parent->StopLiveView(long(channel->GetChannelNumber()));
      DebugTrace(u"====PreviewStop 2 [%s]\n", parent->GetDeviceName());
      ChangeChIcon(kChannelLinked, channel, 0);
    }
  }
  if (CGroupTreeDlg* groups = GetGroupTreeDlg())
    groups->StopCycle();
}

// Each panel the factory makes is registered at once, which is how GetGroupTreeDlg finds it; the
// panel's destructor withdraws the entry.
void InstallDevicePanelGroups() {
  CDlgDev::SetGroupPanelFactory([](QWidget* parent) {
    auto* panel = new CGroupTreeDlg(parent);
    RegisterGroupTreeDlg(panel);
    return panel;
  });
}
