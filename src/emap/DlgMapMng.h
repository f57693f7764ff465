#pragma once
// CDlgMapMng: the electronic-map page: the map tree (maps in a hierarchy below a root), a copy of
// the device tree whose channels are dragged onto the map, the map toolbar, the map view and the
// map video windows. It carries out the map commands (new, properties, edit, delete, rename and
// the edit-mode toggle). It is a window of its own in the dialog frame, which the map tab shows
// and its caption closes; hiding it leaves edit mode.

#include "emap/MapRecords.h"
#include "emap/MapToolDlg.h"
#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

class CDeviceBase;
class CMapView;
class QTreeWidgetItem;
class TBaseTree;
class TMapVideoWnds;

// Posted by the main frame's creation to the map panel: wParam 0, lParam 0.
inline constexpr UINT WM_EMAP_INIT = 2036;
// Sent by the panel to itself after a rename: wParam = the tree item whose name changed.
inline constexpr UINT WM_MAPNAME_CHANGED = 2115;

class CDlgMapMng : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDD = 155;
  static constexpr int IDC_MAP_TREE = 1140;
  static constexpr int IDC_DEVICE_TREE = 1574;
  static constexpr int kTreeColumnWidth = 200;

  explicit CDlgMapMng(QWidget* parent = nullptr);
  ~CDlgMapMng() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool IsMapTreeLoaded() const { return m_loaded; }
  TBaseTree* MapTree() const { return m_mapTree; }
  TBaseTree* DeviceTree() const { return m_devTree; }
  CMapToolDlg& ToolBar() { return m_toolbar; }
  CMapView* MapView() const { return m_view; }
  QTreeWidgetItem* CurrentItem() const { return m_current; }
  // The MapID of the shown map as text; empty when none is shown.
  QString ShownMapID() const;
  QString ShownPicture() const;
  BOOL IsEditMode() const { return m_toolbar.IsEditMode(); }

  // Creates the map video windows of the main frame as children of the panel and gives them to
  // the view; a middle-button press in one of them opens the window scroller.
  void AttachMapVideoWnds(TMapVideoWnds* windows);
  void InitMapTree();
  void FillDeviceTree();
  // The device's node in the device tree shows whether the device is online.
  void ShowDeviceState(const CDeviceBase* device);
  void ShowTreeColumn(BOOL show);
  void SelectMap(QTreeWidgetItem* item);
  // The commands of the map tree's menus.
  void OnCommand(UINT command);
  // Drops the device tree's item at a point of the view's viewport (its client area).
  void DropOnMap(QTreeWidgetItem* item, QPoint viewPoint);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LayoutControls();
  void FillMapTree(int parentMapId, QTreeWidgetItem* parent, const QList<MapRow>& rows);
  QTreeWidgetItem* AddMapItem(QTreeWidgetItem* parent, const QString& name, int mapId);
  void MakeCurrent(QTreeWidgetItem* item);
  void ShowMap(int mapId, const QString& path);
  void UnloadMap();
  void OnMapTreePress(QMouseEvent* event);
  void OnNewMap();
  void OnMapProperties(bool edit);
  void OnDeleteMap();
  void OnLabelEdited(QTreeWidgetItem* item);
  void OnDeviceTreeMouse(QEvent* event);
  void ShowDeviceStates(QTreeWidgetItem* item);
  static int MapIdOf(const QTreeWidgetItem* item);

  TBaseTree* m_mapTree;
  TBaseTree* m_devTree;
  CMapToolDlg m_toolbar;
  CMapView* m_view;
  BOOL m_bShowTreeColumn = TRUE;
  bool m_loaded = false;
  bool m_renaming = false;
  QTreeWidgetItem* m_current = nullptr;
  // The drag of a channel from the device tree.
  BOOL m_bDragEnabled = TRUE;
  BOOL m_bDragging = FALSE;
  QTreeWidgetItem* m_dragItem = nullptr;
  QPoint m_dragStart;
};
