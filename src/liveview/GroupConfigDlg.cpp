/*
 * Fills two trees of its own from the main device tree and the group panel each time the page is
 * shown, and edits the groups through them. A press in a tree records m_deviceSel or m_groupSel
 * and sets which buttons are enabled; the buttons and the context menu then act on these
 * selections, while a drop brings its own channel and selects the group it lands on. An edit first
 * calls the database and, if that succeeds, changes the panel and this page's nodes. The trees
 * share no items, so groups and members are matched across them by the IDs from GroupNodeId.
 */
#include "liveview/GroupConfigDlg.h"

#include "device/DeviceBase.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/BaseTree.h"
#include "device/tree/QelTree.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "liveview/AddGroupDlg.h"
#include "liveview/GroupRows.h"
#include "liveview/GroupRules.h"
#include "liveview/GroupTreeDlg.h"
#include "widgets/DialogLook.h"
#include "widgets/DragTreeCtrl.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetMessages.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kTreeWidth = 280;
constexpr int kGroupConfigItemHeight = 20;

// The item step places away under the same parent, or null past either end. A top-level item has
// no parent and so no sibling here, which keeps group nodes from being moved.
QTreeWidgetItem* Sibling(QTreeWidgetItem* item, int step) {
  QTreeWidgetItem* parent = item ? item->parent() : nullptr;
  if (!parent)
    return nullptr;
  const int index = parent->indexOfChild(item) + step;
  return index >= 0 && index < parent->childCount() ? parent->child(index) : nullptr;
}

} // namespace

TGroupConfigDlg::TGroupConfigDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TGroupConfigDlg"));
  // A failed load leaves the image null, and paintEvent then fills the page with a plain colour.
  m_background.load(Skin::MainPath(QStringLiteral("setup_bg2.png")));
  OnInitDialog();
}

TGroupConfigDlg::~TGroupConfigDlg() { DetachMessages(); }

QPushButton* TGroupConfigDlg::Button(int id) const {
  switch (id) {
  case IDC_ADD: return m_add;
  case IDC_REMOVE: return m_remove;
  case IDC_UP: return m_up;
  case IDC_DOWN: return m_down;
  default: return nullptr;
  }
}

void TGroupConfigDlg::OnInitDialog() {
  m_add = CreateControl<QPushButton>(this, IDC_ADD);
  m_add->setText(QStringLiteral(">>"));
  m_remove = CreateControl<QPushButton>(this, IDC_REMOVE);
  m_remove->setText(QStringLiteral("<<"));
  m_up = CreateControl<QPushButton>(this, IDC_UP);
  m_up->setText(GetLanText(kTextMoveUp));
  m_down = CreateControl<QPushButton>(this, IDC_DOWN);
  m_down->setText(GetLanText(kTextMoveDown));
  for (QPushButton* button : {m_add, m_remove, m_up, m_down}) {
    button->setFixedSize(80, 26);
    button->setAutoDefault(false);
  }
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddChannel(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(m_up, &QPushButton::clicked, this, [this] {
    if (m_groupSel)
      MoveChannelUp();
    // The click may have taken the focus to the button; the tree gets it back whether or not a
    // member moved.
    m_groupTree->setFocus();
  });
  connect(m_down, &QPushButton::clicked, this, [this] {
    if (m_groupSel)
      MoveChannelDown();
    m_groupTree->setFocus();
  });

  // Has to exist before the first fill, because FillDeviceTree sets the image of each copied node
  // through it.
  m_imageSource = new TBaseTree(this);
  m_imageSource->hide();
  m_imageSource->LoadSkinNodeImages();
  m_deviceTree = CreateControl<TDragTreeCtrl>(this, IDC_DEVICE_TREE);
  m_deviceTree->setIconSize(QSize(kNodeImageSize, kNodeImageSize));
  m_deviceTree->EnableDrag(TRUE);
  connect(m_deviceTree, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* item) { OnClickDeviceTree(item); });

  m_groupTree = CreateControl<QTreeWidget>(this, IDC_GROUP_TREE);
  m_groupTree->setHeaderHidden(true);
  m_groupTree->setIconSize(QSize(16, 16));
  m_groupTree->setStyleSheet(
      QStringLiteral("QTreeView::item { height: %1px; }").arg(kGroupConfigItemHeight));

  connect(m_groupTree, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* item) { OnClickGroupTree(item); });
  OnTreeRightClick(m_groupTree, [this](QPoint pos) { OnRClickGroupTree(pos); });
  LayoutControls();
}

void TGroupConfigDlg::LayoutControls() {
  // Measured against the parent where there is one, not this page. With left at 0 the device tree
  // spans 50 to 330, the buttons 350 to 430, and the group tree starts at 450.
  const QRect reference = parentWidget() ? parentWidget()->rect() : rect();
  const int left = reference.left();
  const int top = reference.top() + 30;
  // The lower limit keeps the trees at least 60 high when the parent is small or not yet laid out;
  // a parent 800 high gives 799 - 200 - 30 = 569.
  const int height = std::max(60, reference.bottom() - 200 - top);
  m_deviceTree->setGeometry(left + 50, top, kTreeWidth, height);
  const int x = left + 350;
  m_add->move(x, 100);
  m_remove->move(x, 150);
  m_up->move(x, 200);
  m_down->move(x, 250);
  // QRect::right() is left + width - 1, hence the 1 before the gap of 20.
  m_groupTree->setGeometry(m_down->geometry().right() + 1 + 20, top, kTreeWidth, height);
}

void TGroupConfigDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void TGroupConfigDlg::showEvent(QShowEvent*) { OnShowWindow(true); }

void TGroupConfigDlg::hideEvent(QHideEvent*) { OnShowWindow(false); }

void TGroupConfigDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_background.isNull())
    painter.fillRect(rect(), QColor(229, 232, 234));
  else
    PaintImage(&painter, rect(), &m_background, TRUE);
}

void TGroupConfigDlg::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter never close the container.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}

void TGroupConfigDlg::OnShowWindow(bool shown) {
  if (!shown)
    return;
  LayoutControls();
  // Both fills throw away the old items, so a QTreeWidgetItem pointer taken before the page was
  // shown again must not be used after it.
  FillDeviceTree();
  FillGroupTree();
  const QPoint devices = m_deviceTree->viewport()->mapToGlobal(QPoint(0, 0));
  const QPoint groups = m_groupTree->viewport()->mapToGlobal(QPoint(0, 0));
  DebugTrace(u"TGroupConfigDlg: device tree at %d,%d rows %d high, group tree at %d,%d rows %d "
             u"high\n",
             devices.x(), devices.y(), m_deviceTree->sizeHintForRow(0), groups.x(), groups.y(),
             m_groupTree->sizeHintForRow(0));
}

void TGroupConfigDlg::FillDeviceTree() {
  m_deviceTree->clear();
  // clear() has deleted the item this pointed to.
  m_deviceSel = nullptr;
  const TQelTree* main = GetQelTree();
  const QTreeWidgetItem* root = main ? main->topLevelItem(0) : nullptr;
  if (!root)
    return;
  // Copies one node and then, depth first, its children. A lambda cannot call itself by name, so
  // it is handed itself as self. The image comes from the caller: the root gets the area image,
  // and every other node the one chosen in the loop below.
  const auto copy = [&](auto& self, const QTreeWidgetItem* from, QTreeWidgetItem* parent,
                        int image) -> QTreeWidgetItem* {
    CDeviceBase* object = TBaseTree::ItemObject(from);
    auto* node = new QTreeWidgetItem(QStringList(object ? object->GetDeviceName() : from->text(0)));
    m_imageSource->SetItemImage(node, image);
    // The copy refers to the same device object as the original node, which is how a press or a
    // drop here later finds the channel to add.
    TBaseTree::SetItemObject(node, object);
    if (parent)
      parent->addChild(node);
    else
      m_deviceTree->addTopLevelItem(node);
    DebugTrace(u"DEVICETREE item:%p DeviceName:%s GroupDeviceTree item %p Parent %p\n",
               static_cast<const void*>(from), node->text(0), static_cast<void*>(node),
               static_cast<void*>(parent));
    for (int i = 0; i < from->childCount(); ++i) {
      const CDeviceBase* child = TBaseTree::ItemObject(from->child(i));
      // The first match decides, so a camera gets the idle channel image without its online state
      // being asked. A child that has no object, or is none of the three, keeps the offline image.
      int childImage = kImageDeviceOffline;
      if (child && child->IsRegion())
        childImage = kImageArea;
      else if (child && child->IsCamera())
        childImage = kImageChannelIdle;
      else if (child && child->IsDevOnLine())
        childImage = kImageDeviceOnline;
      self(self, from->child(i), node, childImage);
    }
    // Done once the node is in the tree, since QTreeWidgetItem ignores setExpanded on an item that
    // belongs to no tree.
    if (!object || !object->IsCamera())
      node->setExpanded(true);
    return node;
  };
  copy(copy, root, nullptr, kImageArea);
}

void TGroupConfigDlg::FillGroupTree() {
  m_groupTree->clear();
  // Reset for the same reason as m_deviceSel: the old item is gone.
  m_groupSel = nullptr;
  const CGroupTreeDlg* panel = GetGroupTreeDlg();
  const QTreeWidget* source = panel ? panel->Tree() : nullptr;
  // Without a panel source is null and the tree stays empty. Only texts and IDs are copied, in the
  // panel's order, so Sibling sees the same neighbours as the panel shows.
  for (int i = 0; source && i < source->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* group = source->topLevelItem(i);
    QTreeWidgetItem* node = MakeGroupNode(group->text(0), GroupNodeId(group));
    m_groupTree->addTopLevelItem(node);
    for (int j = 0; j < group->childCount(); ++j)
      node->addChild(MakeMemberNode(group->child(j)->text(0), GroupNodeId(group->child(j))));
  }
}

// Enables a direction only where a neighbour exists: of three members the first can go down, the
// last up and the middle one both ways. A group or no item disables both.
void TGroupConfigDlg::SetMoveButtons(QTreeWidgetItem* item) {
  const bool member = item && !IsGroupNode(item);
  m_up->setEnabled(member && Sibling(item, -1));
  m_down->setEnabled(member && Sibling(item, 1));
}

void TGroupConfigDlg::OnClickGroupTree(QTreeWidgetItem* item) {
  if (!item)
    return;
  m_groupSel = item;
  // Only a click on the device tree enables ">>"; until then it says what to choose there, or,
  // on a member, that a group is wanted.
  m_add->setEnabled(false);
  m_add->setToolTip(GetLanText(IsGroupNode(item) ? kTextSelectChannel : kTextSelectGroup));
  // Works for a group as well as a member; OnRemove decides which of the two is meant.
  m_remove->setEnabled(true);
  SetMoveButtons(item);
}

void TGroupConfigDlg::OnClickDeviceTree(QTreeWidgetItem* item) {
  m_deviceSel = item;
  if (item)
    m_deviceTree->setCurrentItem(item);
  // Enabled for whatever node was pressed, a region or a device too; AddChannel does the check and
  // tells the user when it is not a camera.
  m_add->setEnabled(true);
  m_add->setToolTip(QString());
  // Only the buttons for members go off. m_groupSel is kept, because it is the group that the add
  // button will fill.
  m_remove->setEnabled(false);
  m_up->setEnabled(false);
  m_down->setEnabled(false);
}

// Setting the current item does not emit itemPressed, so OnClickGroupTree does not run and the
// buttons keep their state; a caller that needs them refreshed calls SetMoveButtons itself.
void TGroupConfigDlg::SelectGroupNode(QTreeWidgetItem* item) {
  m_groupSel = item;
  m_groupTree->setCurrentItem(item);
}

void TGroupConfigDlg::Refuse(int textId) { Refuse(GetLanText(textId)); }

void TGroupConfigDlg::Refuse(const QString& text) {
  MyMessageBox::Show(text, GetLanText(10292), 0);
}

void TGroupConfigDlg::OnRClickGroupTree(QPoint pos) {
  QTreeWidgetItem* item = m_groupTree->itemAt(pos);
  if (!item)
    return;
  // The commands from the menu reach WindowProc without an item and act on m_groupSel, so the node
  // under the pointer has to be selected before the menu opens.
  SelectGroupNode(item);
  const bool group = IsGroupNode(item);
  TrackTreeMenu(GetSafeHwnd(), kMenuWidth, GroupConfigMenu(group, item->childCount() > 0));
}

void TGroupConfigDlg::OnAddChannel() {
  if (!IsGroupNode(m_groupSel))
    return Refuse(kTextSelectGroup);
  AddChannel(m_groupSel, TBaseTree::ItemObject(m_deviceSel), false);
}

void TGroupConfigDlg::OnDrop(WPARAM handle) {
  QTreeWidgetItem* dragged = m_deviceTree->DroppedItem(handle);
  // The message brings only the dragged item, so the target is looked up from where the pointer is
  // now. itemAt expects viewport coordinates, hence the mapping.
  QTreeWidgetItem* target =
      m_groupTree->itemAt(m_groupTree->viewport()->mapFromGlobal(QCursor::pos()));
  if (!dragged || !target)
    return;
  SelectGroupNode(target);
  AddChannel(target, TBaseTree::ItemObject(dragged), true);
}

// Checks from the cheapest on: a camera, a group as target, a group the panel knows, not yet a
// member, and room left. Nothing is written until all have passed.
void TGroupConfigDlg::AddChannel(QTreeWidgetItem* groupNode, CDeviceBase* object, bool dropped) {
  if (!object || !object->IsCamera())
    return Refuse(GetLanText(kTextSelectChannel) +
                  (dropped ? GetLanText(kTextChannelWord) : QString()));
  if (dropped && !IsGroupNode(groupNode))
    return Refuse(kTextSelectGroup);
  CGroupTreeDlg* panel = GetGroupTreeDlg();
  GROUP_INFO group;
  if (!panel || !panel->GetGroupInfo(GroupNodeId(groupNode), group))
    return;
  for (const GROUP_CHANNEL& member : group.channels)
    if (member.ChannelID == int(object->GetDevID()))
      return Refuse(kTextChannelInGroup);
  if (int(group.channels.size()) >= kGroupMaxChannels)
    return Refuse(kTextGroupFull);
  // The cast gives null for a camera that is not a CIDevice. The entry then takes its device ID
  // from the object's own parent ID and its label is made with an empty device name.
  auto* channel = dynamic_cast<CIDevice*>(object);
  CIDevice* device = channel ? channel->GetParentDevice() : nullptr;
  GROUP_CHANNEL entry;
  entry.ChannelID = int(object->GetDevID());
  entry.DevID = device ? int(device->GetDevID()) : int(object->GetParentDevID());
  // The number of members before the insert, so that the new one goes to the end: the fourth gets
  // 3.
  entry.GroupSeq = int(group.channels.size());
  entry.name =
      GroupChannelLabel(device ? device->GetDeviceName() : QString(), object->GetDeviceName());
  entry.GroupID = group.ID;
  if (!InsertGroupChannel(entry, TreeContext().UserID.load()))
    return; // shown by the database layer; nothing changed
  // The panel and this page have separate trees, so the member is added once to each.
  panel->AddChannelToGroup(group.treeItem, group.ID, entry);
  groupNode->addChild(MakeMemberNode(entry.name, entry.ChannelID));
  groupNode->setExpanded(true);
}

void TGroupConfigDlg::OnRemove() {
  if (!m_groupSel)
    return;
  if (IsGroupNode(m_groupSel))
    OnClearGroup();
  else
    OnRemoveChannel();
}

void TGroupConfigDlg::MoveChannelUp() {
  QTreeWidgetItem* selected = m_groupSel;
  QTreeWidgetItem* previous = Sibling(selected, -1);
  if (!selected || IsGroupNode(selected) || !previous)
    return;
  QTreeWidgetItem* group = selected->parent();
  const int groupId = GroupNodeId(group);
  const int userId = TreeContext().UserID.load();
  // The neighbour is passed before the selected member; both are named by channel ID within the
  // group.
  if (!SwapGroupSeq(groupId, GroupNodeId(previous), GroupNodeId(selected), userId))
    return;
  // The neighbour is moved, not the selected node. With A, B and B selected, taking A out leaves B
  // at 0, and A goes back in at 1. removeChild does not delete the item, so the pointer can be
  // inserted again.
  group->removeChild(previous);
  group->insertChild(group->indexOfChild(selected) + 1, previous);
  m_groupTree->setCurrentItem(selected);
  if (CGroupTreeDlg* panel = GetGroupTreeDlg())
    panel->ReloadGroupChannels(groupId);
  // The member may have reached the top, where moving up has to be switched off.
  SetMoveButtons(selected);
}

// Done as an upward move of the member below: with A, B and A selected, B is selected and moved
// above A, then the item after B, which is now A, is selected again. All storing and the panel's
// update thus stay in MoveChannelUp.
void TGroupConfigDlg::MoveChannelDown() {
  QTreeWidgetItem* next = Sibling(m_groupSel, 1);
  if (!next || IsGroupNode(m_groupSel))
    return;
  SelectGroupNode(next);
  MoveChannelUp();
  SelectGroupNode(Sibling(next, 1));
  SetMoveButtons(m_groupSel);
}

void TGroupConfigDlg::OnEditGroup() {
  CGroupTreeDlg* panel = GetGroupTreeDlg();
  GROUP_INFO group;
  if (!m_groupSel || !panel || !panel->GetGroupInfo(GroupNodeId(m_groupSel), group))
    return;
  TAddGroupDlg dialog(window());
  dialog.m_mode = 2;
  dialog.m_groupId = group.ID;
  dialog.m_name = group.name;
  dialog.m_delay = group.Delay;
  dialog.m_layout = group.Layout;
  dialog.m_circle = group.Circle;
  dialog.m_channelCount = int(group.channels.size());
  if (dialog.DoModal() != IDOK)
    return;
  if (!UpdateGroupRow(group.ID, dialog.m_name, dialog.m_delay, dialog.m_layout, dialog.m_circle))
    return;
  panel->UpdateGroup(group.ID, dialog.m_name, dialog.m_delay, dialog.m_circle, dialog.m_layout);
  // Looked up by ID, not through m_groupSel, which a refill during the dialog would have reset to
  // null.
  if (QTreeWidgetItem* node = GroupNodeOf(group.ID))
    node->setText(0, GroupText(dialog.m_name));
}

void TGroupConfigDlg::OnClearGroup() {
  if (!IsGroupNode(m_groupSel))
    return;
  // Read before the question is asked, for the same reason: afterwards m_groupSel may no longer
  // point to this group.
  const int groupId = GroupNodeId(m_groupSel);
  if (MyMessageBox::Show(GetLanText(kTextConfirmClearGroup), GetLanText(10292), 1) != IDOK)
    return;
  if (!ClearGroupRows(groupId, TreeContext().UserID.load()))
    return;
  if (CGroupTreeDlg* panel = GetGroupTreeDlg())
    panel->ClearGroup(groupId);
  // takeChildren hands the members over without freeing them, so they are deleted here; the group
  // node itself stays.
  if (QTreeWidgetItem* node = GroupNodeOf(groupId))
    qDeleteAll(node->takeChildren());
}

// A node is found again after a dialog: the tree is filled anew whenever the page shows, which
// may come while the dialog is up.
QTreeWidgetItem* TGroupConfigDlg::GroupNodeOf(int groupId) const {
  for (int i = 0; i < m_groupTree->topLevelItemCount(); ++i)
    if (GroupNodeId(m_groupTree->topLevelItem(i)) == groupId)
      return m_groupTree->topLevelItem(i);
  return nullptr;
}

void TGroupConfigDlg::OnRemoveChannel() {
  QTreeWidgetItem* node = m_groupSel;
  QTreeWidgetItem* group = node ? node->parent() : nullptr;
  // A group node has no parent, so this also turns away a selected group.
  if (!group)
    return;
  const int groupId = GroupNodeId(group);
  const int channelId = GroupNodeId(node);
  if (!DeleteGroupChannel(groupId, channelId, TreeContext().UserID.load()))
    return;
  if (CGroupTreeDlg* panel = GetGroupTreeDlg()) {
    GROUP_CHANNEL entry;
    // Asked for before the removal, which needs the panel's own node for the member.
    panel->GetGroupChannel(entry, channelId, groupId);
    panel->RemoveChannelFromGroup(entry.treeItem, groupId, channelId);
  }
  // Chosen while the node still has its neighbours. Of A, B and C, removing B selects A and
  // removing A selects the group; removing a sole member leaves nothing selected.
  QTreeWidgetItem* next = Sibling(node, -1);
  if (!next)
    next = Sibling(node, 1) ? group : nullptr;
  // The destructor of QTreeWidgetItem takes the node out of its parent. m_groupSel still points to
  // it until the next line replaces it.
  delete node;
  SelectGroupNode(next);
  if (!next)
    m_groupTree->setCurrentItem(nullptr);
}

LRESULT TGroupConfigDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TREE_ITEM_DROP) {
    OnDrop(wParam);
  } else if (message == WM_COMMAND) {
    // WM_COMMAND carries the command ID in the low 16 bits of wParam, so the upper bits are masked
    // off.
    switch (UINT(wParam & 0xFFFF)) {
    case ID_GROUP_EDIT: OnEditGroup(); break;
    case ID_GROUP_CLEAR: OnClearGroup(); break;
    case ID_GROUP_REMOVE_CHANNEL: OnRemoveChannel(); break;
    default: break;
    }
  }
  return 0;
}
