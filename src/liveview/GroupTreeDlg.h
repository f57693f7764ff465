#pragma once
// The view groups of the device panel (dialog 227): a tree of the groups and their member
// channels, from which a group opens in the video grid by menu or by dragging it onto the grid.
// The panel owns the group store (the groups by ID with the logged-in user's members, the
// scheme list of the cycling groups) and runs the cyclic preview: the grid shows the cycling
// groups one after the other, each for its dwell time and in its own layout, driven by timer 109
// on the process clock.
//
// The store changes only through the operations below, which keep the map, the scheme list and
// the tree in step. Everything runs on the UI thread.

#include "device/TreeLinks.h"
#include "liveview/CycleSchemeList.h"
#include "liveview/GroupInfo.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

struct REMOVED_OBJECTS;
class QTreeWidget;
class QTreeWidgetItem;
class TDragTreeCtrl;

// The node images of the group trees.
inline constexpr int kGroupImage = 280;
inline constexpr int kGroupSelectedImage = 279;
inline constexpr int kGroupMemberImage = 278;
QIcon GroupNodeIcon(int image);
// Nodes of the group trees: a group node carries the group's ID, a member node the ChannelID.
QTreeWidgetItem* MakeGroupNode(const QString& text, int id);
QTreeWidgetItem* MakeMemberNode(const QString& text, int channelId);
int GroupNodeId(const QTreeWidgetItem* item);
bool IsGroupNode(const QTreeWidgetItem* item);
// Calls f with the position of every right-button release on the tree's viewport (the tree's
// NM_RCLICK); the tree's own context-menu event is turned off.
void OnTreeRightClick(QTreeWidget* tree, std::function<void(QPoint)> f);

class CGroupTreeDlg : public QWidget, public MessageTarget, public TimerHost, public IViewGroups {
  Q_OBJECT

public:
  static constexpr UINT IDD = 227;
  static constexpr int IDC_TREE = 1222;
  static constexpr UINT_PTR kCycleTimer = 109;
  static constexpr UINT kCycleTimerMs = 50;
  static constexpr int kMenuWidth = 150;

  explicit CGroupTreeDlg(QWidget* parent = nullptr);
  ~CGroupTreeDlg() override;

  TDragTreeCtrl* Tree() const { return m_tree; }
  // Rebuilds the store from the database and the tree from the store. 1.
  int RefillGroupTree();

  // The store.
  void LoadGroups();
  void LoadGroupChannels(GROUP_INFO& group, int groupId);
  int GetGroupInfo(int id, GROUP_INFO& out) const;
  int AddChannelToGroup(HTREEITEM groupNode, int id, GROUP_CHANNEL& entry);
  int GetGroupChannel(GROUP_CHANNEL& out, int channelId, int groupId) const;
  int RemoveChannelFromGroup(HTREEITEM node, int groupId, int channelId);
  int ClearGroup(int groupId);
  int UpdateGroup(int id, const QString& name, int delay, int circle, int layout);
  int ReloadGroupChannels(int groupId);
  int GroupCount() const { return int(m_groups.size()); }
  // The names of every group but one.
  QStringList OtherGroupNames(int id) const;
  CycleSchemeList& Schemes() { return m_schemes; }

  // The cyclic preview.
  int StartCycle();
  int HasCycleScheme() { return m_schemes.GetCount(); }
  int IsCycling() const { return m_cycling; }
  // Ends the cycle: the timer, the scheme list's position and state.
  void StopCycle();
  void OpenGroup(const GROUP_INFO& group);
  // The page of the main window's bottom tool bar (0 the live view); a group opens only on the
  // live view. Unset, the live view is assumed.
  static void SetToolBarPageQuery(std::function<int()> query);
  void StopScheme(const GROUP_INFO& group);
  void OnTimer(UINT_PTR id) override;

  // The menu commands and the drop of a node.
  void OnPreviewGroup();
  void OnGroupProperties();
  void PlayGroupNext();
  void OnItemDrop(WPARAM handle);
  void OpenDroppedGroup(QTreeWidgetItem* item);

  // The members of removed devices and channels go; the others close up (CloseSeqGaps).
  void DropMembersOf(const REMOVED_OBJECTS& removed);
  // The members of every group, in the rows and here, stand at positions 0, 1, 2...
  void CloseSeqGaps();
  BOOL IsChannelInGroup(UINT channelId) override;
  void RemoveChannelFromGroups(UINT channelId) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // The device trees' background, so the device panel's tabs show one kind of page.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnInitDialog();
  void OnRClickTree(QPoint pos);
  void DoCycle();
  void StopCycleTimer();
  GROUP_INFO* findGroup(int id);
  const GROUP_INFO* findGroup(int id) const;
  // The group of the selected node, or null.
  GROUP_INFO* selectedGroup();
  HTREEITEM insertMember(HTREEITEM groupNode, GROUP_CHANNEL& member);

  TDragTreeCtrl* m_tree = nullptr;
  QPixmap m_background;
  std::map<int, GROUP_INFO> m_groups;
  CycleSchemeList m_schemes;
  int m_cycling = 0;
  int m_paused = 0;
  UINT_PTR m_timerId = 0;
  std::int64_t m_startTick = 0;
};

// Makes the device panel build its group tab as this panel, registered as the view-group panel.
void InstallDevicePanelGroups();
