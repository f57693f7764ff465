#pragma once
// The group configuration page (dialog 260): a copy of the device tree on the left, the view
// groups with their members on the right, and between them the buttons that add a channel to a
// group, remove a member or clear a group, and move a member up or down. A channel is also added
// by dragging it from the device tree onto a group. Every change is written to the database first
// and, once stored, applied to the group panel's store (so the panel and the cyclic preview follow)
// and to this page's trees; a change that fails to store changes nothing.

#include "platform/WindowMessages.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

class CDeviceBase;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseTree;
class TDragTreeCtrl;

class TGroupConfigDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 260;
  static constexpr int IDC_ADD = 1083;
  static constexpr int IDC_REMOVE = 1086;
  static constexpr int IDC_UP = 1098;
  static constexpr int IDC_DOWN = 1095;
  static constexpr int IDC_DEVICE_TREE = 16033;
  static constexpr int IDC_GROUP_TREE = 16042;
  static constexpr int kMenuWidth = 180;

  explicit TGroupConfigDlg(QWidget* parent = nullptr);
  ~TGroupConfigDlg() override;

  TDragTreeCtrl* DeviceTree() const { return m_deviceTree; }
  QTreeWidget* GroupTree() const { return m_groupTree; }
  QPushButton* Button(int id) const;
  QTreeWidgetItem* GroupSelection() const { return m_groupSel; }

  // Refills both trees from the main device tree and the group panel.
  void OnShowWindow(bool shown);
  void OnClickGroupTree(QTreeWidgetItem* item);
  void OnClickDeviceTree(QTreeWidgetItem* item);
  void OnAddChannel();
  void OnRemove();
  void MoveChannelUp();
  void MoveChannelDown();
  void OnEditGroup();
  void OnClearGroup();
  void OnRemoveChannel();
  void OnDrop(WPARAM handle);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnInitDialog();
  void LayoutControls();
  void FillDeviceTree();
  void FillGroupTree();
  void OnRClickGroupTree(QPoint pos);
  // Adds the channel object to the group of the node; refusals are shown.
  void AddChannel(QTreeWidgetItem* groupNode, CDeviceBase* object, bool dropped);
  void SetMoveButtons(QTreeWidgetItem* item);
  void SelectGroupNode(QTreeWidgetItem* item);
  QTreeWidgetItem* GroupNodeOf(int groupId) const;
  void Refuse(int textId);
  void Refuse(const QString& text);

  TDragTreeCtrl* m_deviceTree = nullptr;
  QTreeWidget* m_groupTree = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_up = nullptr;
  QPushButton* m_down = nullptr;
  QTreeWidgetItem* m_groupSel = nullptr;
  QTreeWidgetItem* m_deviceSel = nullptr;
  // Gives the copied nodes the main tree's node images; never shown.
  TBaseTree* m_imageSource = nullptr;
  QImage m_background;
};
