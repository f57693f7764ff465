#pragma once
// TDlgDeviceAssign: the user manager's page of a user's areas and devices (DeviceAssignInfo). It
// replaces them with a selection made in TDlgAssocDevice and removes single assignments. The
// items carry the type and id of their object, not the object, so a device deleted meanwhile
// leaves no dangling pointer here. Changes need an administrator acting on another user.

#include "users/UserDialogs.h"
#include "users/UserStore.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TDlgDeviceAssign : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1665;
  static constexpr int ID_ASSIGN = 32967;
  static constexpr int ID_REMOVE_DEVICE = 32968;
  static constexpr int ID_REMOVE_AREA = 32969;

  explicit TDlgDeviceAssign(QWidget* parent = nullptr);

  void ShowUserDevices(int userId);
  void EnablePage(bool enable);
  QTreeWidget* Tree() const { return m_tree; }
  QWidget* GetDlgItem(int id) const { return FindDlgItem(this, id); }

  void OnAssignDevices();
  void OnRemoveDevice();
  void OnRemoveArea();
  // The remembered item (the last right click, or what a removal selected).
  void SetRememberedItem(QTreeWidgetItem* item) { m_remembered = item; }

  // The selection of the devices to assign; the default runs TDlgAssocDevice. Empty and false
  // when cancelled.
  std::function<bool(std::vector<AssignmentRow>& chosen)> ChooseDevices;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool MayChange();
  void OnTreeRightClick(const QPoint& pos);
  void InsertAreaBranch(QTreeWidgetItem* parent, int parentAreaId, int depth = 0);
  void InsertAreaDevices(QTreeWidgetItem* areaItem, int areaId);
  void RemoveBranch(QTreeWidgetItem* item);
  // Deletes the item and remembers its parent (or nothing).
  void DropItem(QTreeWidgetItem* item);

  int m_userId = 0;
  QTreeWidget* m_tree;
  QPushButton* m_assign;
  QTreeWidgetItem* m_remembered = nullptr;
  std::vector<AssignmentRow> m_areaRows;
  std::vector<AssignmentRow> m_deviceRows;
};
