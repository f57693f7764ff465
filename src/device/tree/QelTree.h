#pragma once
// The main device tree of the device panel: areas, the devices of each area and the channels of
// each device, loaded from AreaMng, DevMng, ChannelMng and MapPinMng. Loading the tree is how the
// device inventory comes into being: every area, device and channel object is created here,
// listed in the device cache and tied to its node (the node's item data is the object, the object
// keeps the node).
//
// Every object is loaded and listed. A user whose level is not administrator sees only the areas
// and devices assigned to them (DeviceAssignInfo); a visible sub-area of a hidden area hangs
// under the nearest visible one.
//
// The operator opens video with a double click (WM_OPEN_DEVICE_VIDEO to the grid), selects a
// node's preview window with a click and gets stream and removal commands from the context menu
// (QelTreeMenu.h). The node operations that the rest of the system calls are in TreeNodeOps.h.

#include "device/DeviceData.h"
#include "device/tree/BaseTree.h"

#include <map>
#include <vector>

struct HOST_CLASS;
class CIDevice;

struct ASSIGN_RECORD {
  int UserID = 0;
  int DevType = 0;
  int DevID = 0;
  int ParentID = 0;
};

class TQelTree : public TBaseTree {
  Q_OBJECT

public:
  explicit TQelTree(QWidget* parent = nullptr);
  ~TQelTree() override;

  BOOL InitTree() override;
  // The tree of the user logged in now (TreeContext): an administrator's whole tree; an ordinary
  // user's assignments read again and the tree loaded when one area is given, else emptied.
  // Every object of the tree before leaves the cache, and the views that held one hear it.
  void LoadUserTree();
  virtual BOOL LoadTree();
  // Expands the node and, below it, every area.
  virtual void ExpandAreas(HTREEITEM item);
  void ExpandAll(HTREEITEM item) override;

  void OnMenuCommand(UINT id, CDeviceBase* object) override;
  void OnClickItem(CDeviceBase* object) override;
  void OnDblClickItem(CDeviceBase* object) override;
  void OnRClickItem(CDeviceBase* object) override;

  void LoadUserAssignments();
  void LoadAreas(HTREEITEM parent, UINT parentAreaId);
  void LoadDevices(HTREEITEM parent, UINT areaId);
  void LoadChannels(HTREEITEM deviceNode, CIDevice* device, UINT devId);
  // Reads every channel row and map pin for one load.
  void ReadAllChannels();

  BOOL IsAreaAssigned(int areaId) const;
  BOOL IsDeviceAssigned(int devId) const;
  const std::vector<ASSIGN_RECORD>& AreaAssignments() const { return m_areaAssign; }
  const std::vector<ASSIGN_RECORD>& DeviceAssignments() const { return m_devAssign; }

  // The second top-level node, whose own menu and whose devices' menu differ; null when none.
  HTREEITEM SecondTopNode() const { return topLevelItemCount() > 1 ? topLevelItem(1) : nullptr; }

  // Whether the first top-level node has no child (true without one).
  BOOL IsFirstTopNodeEmpty() const;
  // Loads the whole tree again.
  BOOL ReloadTree() { return LoadTree(); }
  // Stops the video below the second top-level node and takes its children away; without that
  // node a message says there is nothing to clear.
  void ClearSecondTopNode();
  // Opens the node's children in consecutive windows from the grid's selected one (up to the
  // last of 36 windows), each moved out of its old window; closes their windows.
  void OpenChildrenInWindows(HTREEITEM item);
  void CloseChildrenWindows(HTREEITEM item);

  // Arming from the tree: the row and the object, or neither.
  void DefenceOn(CDeviceBase* device);
  void DefenceOff(CDeviceBase* device);

protected:
  bool AllowExpand(HTREEITEM item) override;

private:
  bool Filtered() const;
  void CollectTreeObjects(REMOVED_OBJECTS& removed) const;
  static void AnnounceTreeObjectsGone(const REMOVED_OBJECTS& removed);
  void ClassifyAllHosts();
  // A reload rebuilds every object: the ones this tree loaded without a node go too.
  void RemoveHiddenObjects();
  void SelectWindowOf(CDeviceBase* object);
  void RemoveDeviceFromTree(CDeviceBase* device);
  void SetDefence(CDeviceBase* device, int armed);
  void SetDefenceOfSubtree(HTREEITEM item, int armed);

  std::vector<ASSIGN_RECORD> m_areaAssign;
  std::vector<ASSIGN_RECORD> m_devAssign;
  bool m_rootPending = true;
  bool m_loading = false;
  std::map<UINT, HOST_CLASS> m_hostClasses; // DevID: the classification of this load
  // The channel rows of this load by DevID, in ChannelID order, and the first map pin by
  // ChannelID: read once, not once a device and once a channel.
  std::map<UINT, std::vector<_tagDEV_DATA>> m_channelRows;
  std::map<UINT, int> m_mapPins;
  std::vector<unsigned long> m_hidden; // GlobalIDs of the areas and devices loaded unshown
};

// The first top-level node of the registered main tree, which the other trees copy; null when
// there is none.
QTreeWidgetItem* MainTreeFirstNode();

// The channel object of a parent's type. The loader builds a Vorn channel for any type; the
// insertion of a new channel builds none for a type without channels of its own.
CIDevice* MakeChannelObject(int parentType, const _tagDEV_DATA* record, bool anyType);
// The types of the device classes of a tree: the families, the video server and the found type.
bool IsDeviceClassType(int type);
// The node text of a channel: language text 10064 before the name.
QString ChannelNodeText(const QString& name);
