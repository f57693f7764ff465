#pragma once
// The device-management tree: a copy of the main tree's first top-level area with everything
// below it, in the device-management dialog. It keeps both trees, the device cache and the
// database in step: a click fills the dialog's device form and alarm-linkage page, and the
// context menu adds, renames and deletes areas, deletes devices and opens a device's remote
// configuration.
//
// Deletions change the database in one transaction: all their rows go, or, when a statement
// fails, none, and then the trees and the cache stay as they were. Deleting a device removes its
// DevMng, ChannelMng, MapPinMng and view-group rows and its assignments of every user; deleting an
// area does so for every device and area below it.
//
// Nodes carry the same objects as the main tree; an object's own node handle is that of the main
// tree, so this tree finds its nodes by their objects.

#include "device/tree/BaseTree.h"
#include "device/tree/ConfigTreeOwner.h"
#include "device/tree/RemoteConfig.h"

#include <vector>

class CIDevice;

class TConfigTree : public TBaseTree {
  Q_OBJECT

public:
  explicit TConfigTree(QWidget* parent = nullptr);
  ~TConfigTree() override;

  void SetOwner(IConfigTreeOwner* owner) { m_owner = owner; }
  IConfigTreeOwner* Owner() const { return m_owner; }

  BOOL InitTree() override;
  // Expands the node (null: the first top-level node) and, below it, every area.
  void ExpandAll(HTREEITEM item) override;
  void OnMenuCommand(UINT id, CDeviceBase* object) override;
  void OnClickItem(CDeviceBase* object) override;
  void OnDblClickItem(CDeviceBase* object) override;
  void OnRClickItem(CDeviceBase* object) override;

  void AddArea(CDeviceBase* parent);
  void RenameArea(CDeviceBase* area);
  void DeleteArea(CDeviceBase* area);
  void DeleteSelectedDevice();
  void RemoteConfig();
  // The rows of a device, in one transaction; false (and no row gone) when a statement failed.
  BOOL DeleteDeviceRows(const QString& devId);
  // Deletes the device of the node as DeleteSelectedDevice does, without the question.
  BOOL DeleteDeviceNode(HTREEITEM item);
  // Deletes, without a question, the devices among the top-level nodes.
  void DeleteTopLevelDevices();

protected:
  bool AllowExpand(HTREEITEM item) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void WriteOperation(int code, const CDeviceBase* object, bool withHost);
  // Opens the window of the request, or says that the family has none.
  void OpenRemoteConfig(const REMOTE_CONFIG_REQUEST& request);
  void RemoteConfigOfServerKind(CIDevice* device, CIDevice* firstChannel);
  void NotifyRemoved(HTREEITEM next);

  IConfigTreeOwner* m_owner = nullptr;
};

// Inserts a node for the object as the last child of parent in the tree: a channel's text is
// language text 10064 and the name, every other the name; image 5 for a channel, 2 otherwise;
// then the tree's ExpandAll of nothing. The new node.
HTREEITEM InsertDeviceNode(CDeviceBase* object, TBaseTree* tree, HTREEITEM parent);
// On the registered device-management tree: the device's node shows it online (11) or offline
// (12).
void UpdateConfigTreeDeviceIcon(CDeviceBase* device, int state);
// Deletes, without a question, the device of that host and data port in any area (several
// devices may share one address), then selects its previous sibling or clears the device form.
// False when the tree holds no such device.
bool DeleteDeviceByAddress(TBaseTree* tree, const QString& host, int port);
