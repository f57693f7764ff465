#pragma once
// The device tree with check boxes of the dialogs that act on a chosen set of devices or
// channels: a copy of the main tree's first top-level area, made once when the tree is created,
// in one of three copy modes; the owner reads the checked objects back.
//
//   mode 0      every node; the nodes the owner names start checked (by default the channels of
//               the record schedule being edited)
//   mode 1      areas, and below them the video servers, IP cameras and own devices (no channels)
//   other       as 1, but directly below the top node no own devices
//
// Clicking a check box checks or unchecks the node's subtree and adjusts its ancestors (TBaseTree);
// the copy's ancestors show what starts checked below them the same way.

#include "device/tree/BaseTree.h"

#include <functional>
#include <vector>

inline constexpr int kCopyAllNodes = 0;
inline constexpr int kCopyDevices = 1;

class TCheckBoxTree : public TBaseTree {
  Q_OBJECT

public:
  explicit TCheckBoxTree(QWidget* parent = nullptr);

  // Set before the tree is created.
  void SetCopyMode(int mode) { m_copyMode = mode; }
  int CopyMode() const { return m_copyMode; }
  // Which objects start checked in copy mode 0; set before the tree is created. Each owner names
  // its own rows, so that no tree shows another's ticks.
  using CheckedAtStart = std::function<bool(const CDeviceBase& object)>;
  void SetCheckedAtStart(CheckedAtStart rule) { m_checkedAtStart = std::move(rule); }

  // 0 when the main tree has no node.
  BOOL InitTree() override;

  // Append, depth first from the top, the objects of the checked nodes: cameras, any object, IP
  // cameras. The vector is not cleared.
  void GetCheckedCameras(std::vector<CDeviceBase*>& out) const;
  void GetCheckedItems(std::vector<CDeviceBase*>& out) const;
  void GetCheckedIPCams(std::vector<CDeviceBase*>& out) const;
  // Whether the node is checked.
  BOOL IsItemChecked(HTREEITEM item) const;

private:
  HTREEITEM CopyNode(QTreeWidgetItem* from, HTREEITEM to, int image);
  bool ChecksAtStart(const CDeviceBase* object) const;
  void CopyAll(QTreeWidgetItem* from, HTREEITEM to);
  void CopyDevices(QTreeWidgetItem* from, HTREEITEM to, bool topLevel);
  template <class Match>
  void Collect(QTreeWidgetItem* item, std::vector<CDeviceBase*>& out, Match match) const;

  int m_copyMode = kCopyAllNodes;
  CheckedAtStart m_checkedAtStart;
};

// The channels of the record schedule being edited (TreeContext's RecPlanScheduleID).
bool InEditedRecSchedule(const CDeviceBase& object);
