#pragma once
// The base of every device tree: a tree whose nodes each carry a device, channel or area object
// (CDeviceBase*) as item data. It turns clicks, double clicks, right clicks, selection changes and
// menu commands into hooks that receive the node's object; shows node images from an image list
// of 18 x 18 pixel cells; paints a skin bitmap behind the nodes; shows the last error of an
// offline device as a tool tip; propagates check marks through trees that have check boxes;
// deletes nodes together with their objects' listing in the device cache; and lets the user drag
// a camera node onto a window of the video grid (WM_TREE_ITEM_DROP).
//
// The objects belong to the device cache, never to the tree. Everything runs on the UI thread.

#include "device/DeviceTypes.h"
#include "platform/WindowMessages.h"
#include "widgets/TreeDrag.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTreeWidget>

class CDeviceBase;
struct REMOVED_OBJECTS;

// Node images of the skin's image list.
inline constexpr int kImageArea = 0;
inline constexpr int kImageDeviceOnline = 1;
inline constexpr int kImageDeviceOffline = 2;
inline constexpr int kImageChannelIdle = 5;
inline constexpr int kImageChannelPlaying = 6;
inline constexpr int kImageChannelRecording = 7;
inline constexpr int kImageChannelReconnecting = 9;
inline constexpr int kNodeImageSize = 18;

// The background kinds of SetBkImage.
inline constexpr int kBackgroundNone = 0;
inline constexpr int kBackgroundBitmap = 1;
inline constexpr int kBackgroundImage = 2;

// What a drop of a dragged node does.
enum class TreeDropAction { Ignore, Post, Refuse };

struct TREE_DROP {
  bool OverTree = false; // the cursor is inside the tree's window
  bool OverGrid = false; // ... inside the grid's window (whole rectangle)
  bool IsCamera = false; // the dragged node's object is a channel
  int Image = 0;         // the dragged node's image
  bool GridExists = false;
  int HitWindow = -1; // the preview window under the cursor
  int PreviewMode = 1;
};
TreeDropAction DecideTreeDrop(const TREE_DROP& drop);
// The cursor while dragging: an arrow over the grid less its bottom 38 pixels, unless the node is
// reconnecting.
bool DragCursorAllowed(const QRect& gridScreenRect, QPoint screen, int image);

// The language text of a device's last error: 10697 unreachable (-3), 11098 refused (-2), else 0.
int LastErrorTextId(int lastError);
// That text, empty for 0.
QString LastErrorText(int lastError);

class TBaseTree : public QTreeWidget, public MessageTarget {
  Q_OBJECT

public:
  explicit TBaseTree(QWidget* parent = nullptr);
  ~TBaseTree() override;

  virtual BOOL CreateTree(UINT id, QWidget* parent, BOOL withToolTip);
  virtual void ExpandAll(HTREEITEM item);
  virtual void DeleteAllNodes();
  // Deletes every descendant of the item (null: the whole tree), bottom-up, each object removed
  // from the device cache; not the item itself.
  virtual void DeleteNode(HTREEITEM item);
  virtual void OnMenuCommand(UINT id, CDeviceBase* object);
  virtual BOOL InitTree();
  virtual void OnSelectItem(CDeviceBase* object);
  virtual void OnClickItem(CDeviceBase* object);
  virtual void OnDblClickItem(CDeviceBase* object);
  virtual void OnRClickItem(CDeviceBase* object);

  BOOL SetBkImage(const QString& path, int kind);
  int BackgroundKind() const { return m_bkKind; }
  HTREEITEM FindItemByGuid(HTREEITEM parent, const QString& guid) const;
  // The first node below parent (null: the whole tree), depth first, that carries the object.
  HTREEITEM FindItemByObject(HTREEITEM parent, const CDeviceBase* object) const;
  // 1 checked (a node shown partly checked counts: something below it is), 0 unchecked, -1 no
  // check box.
  int GetItemCheck(HTREEITEM item) const;
  void SetItemCheck(HTREEITEM item, int checked); // 0 or 1: gives the node a check box
  // Checks (1) or unchecks (0) the node with everything below it; the nodes above show it, as
  // after a click or the space key on its box.
  void CheckNode(HTREEITEM item, int checked);
  // Each node above the item shows its children: checked when all are, partly when some are,
  // else unchecked.
  void DeriveAncestorChecks(HTREEITEM item);
  // The same for every node of the branch, from the bottom up, except that a checked node with
  // nothing checked below it stays checked.
  void DeriveBranchChecks(HTREEITEM item);
  // The nodes of removed objects go (a copy of the main tree keeps no deleted device); the ticks
  // above them follow.
  void DropNodesOf(const REMOVED_OBJECTS& removed);

  // Item data and images.
  static CDeviceBase* ItemObject(const QTreeWidgetItem* item);
  static void SetItemObject(QTreeWidgetItem* item, CDeviceBase* object);
  // The strip of 18 x 18 cells, with the mask colour made transparent.
  void SetImageList(const QImage& strip, QColor mask);
  int ImageCount() const { return int(m_images.size()); }
  void SetItemImage(HTREEITEM item, int image);
  static int GetItemImage(const QTreeWidgetItem* item);
  // Appends a node (a TTreeNode) as the last child of parent (null: top level).
  HTREEITEM InsertNode(const QString& text, int image, HTREEITEM parent);
  // Appends a copy of another tree's node: its object's name (else its text) and its object.
  HTREEITEM CopyNodeFrom(const QTreeWidgetItem* from, int image, HTREEITEM parent);
  // Copies the children of another tree's node below to, with the images of areas (0), channels
  // (5) and, for every other node, deviceImage.
  void CopyChildrenFrom(const QTreeWidgetItem* from, HTREEITEM to, int deviceImage);
  // Expands the node and, level by level, the areas below it, tracing each child it passes.
  void ExpandAreaLevels(HTREEITEM item);
  // Deletes the node and its subtree from the control only: the objects stay as they are, except
  // that an object forgets a deleted node it kept (as on every road a node goes, TreeNode.h).
  void DeleteItem(HTREEITEM item);
  // The node before the item among its siblings, else its parent (null at the top).
  HTREEITEM PreviousOrParent(HTREEITEM item) const;
  // Deletes every node from the control only.
  void ClearNodes();
  // The skin's node images ("ImageList.bmp") and tree background ("main/ServerTreeBk.bmp").
  void LoadSkinNodeImages();
  void LoadSkinBackground();

  HTREEITEM GetCurrentItem() const { return m_currentItem; }
  CDeviceBase* GetCurrentObject() const { return m_currentObject; }
  QString ToolTipText() const { return m_toolTipText; }
  bool IsDragging() const { return m_drag.IsDragging(); }
  void EnableDrag(BOOL enable) { m_dragEnabled = enable != FALSE; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // Whether the user may expand or collapse the node; the base allows every node.
  virtual bool AllowExpand(HTREEITEM item);
  // Areas, and devices while online (and nodes without object), expand.
  static bool ExpandableObject(const CDeviceBase* object);
  // The node (null: the root) that the next command works on.
  void SetCurrentNode(HTREEITEM item);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // The node under a point of the viewport when the point is on its image, state image or
  // label; null otherwise.
  HTREEITEM NodeAt(QPoint pos) const;
  bool OnCheckBox(HTREEITEM item, QPoint pos) const;
  bool OnBranch(HTREEITEM item, QPoint pos) const;
  void ToggleCheck(HTREEITEM item);
  void ShowOfflineTip(HTREEITEM item, QPoint globalPos);
  // The drag holds the mouse from its start until a release, Escape, the loss of the focus or
  // the deletion of the dragged node; only the release drops.
  void BeginDrag(HTREEITEM item, QPoint globalPos);
  void EndDrag(QPoint globalPos);
  void CancelDrag();
  void OnCurrentItemChanged(QTreeWidgetItem* current);

  QList<QPixmap> m_images;
  QImage m_background;
  int m_bkKind = kBackgroundNone;
  HTREEITEM m_currentItem = nullptr;
  CDeviceBase* m_currentObject = nullptr;
  bool m_withToolTip = false;
  QString m_toolTipText;
  bool m_dragEnabled = true;
  TreeDrag m_drag;
  HTREEITEM m_pressItem = nullptr;
};
