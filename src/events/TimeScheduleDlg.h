#pragma once
// The time schedule editor (dialog 275): the ten schedules in a list, the week of the chosen one
// in the grid with its name, the schedules the week is copied to when saved, and Clear. It is a
// page of the device-management dialog beside the record-plan page, which it keeps on the chosen
// schedule and tells to store its ticks after each save, or a modal dialog of its own. Two hidden
// buttons open the record plan and the arming device list of the selected schedule.

#include "platform/WinTypes.h"

#include <QWidget>

#include <array>
#include <functional>

class CScheduleWnd;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TRecPlanCfgDlg;

class TTimeScheduleDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 275;
  static constexpr int IDC_LIST = 1297;
  static constexpr int IDC_NAME = 1151;
  static constexpr int IDC_CHECK_ALL = 1590;
  static constexpr int IDC_CLEAR = 16241;
  static constexpr int IDC_SAVE = 1292;
  static constexpr int IDC_OK = 1581;
  static constexpr int IDC_RECORD_PLAN = 16047; // hidden
  static constexpr int IDC_ARM_DEVICES = 16070; // hidden
  static constexpr std::array<int, 10> kCopyIds{1589, 1598, 1599, 1600, 1601,
                                                1602, 1603, 1604, 1605, 1606};

  explicit TTimeScheduleDlg(QWidget* parent = nullptr);

  // The record-plan page of the same container, or null when this one stands alone.
  void SetRecPlanPage(TRecPlanCfgDlg* page) { m_planPage = page; }

  void FillScheduleList();
  void ShowSchedule(int id);
  void OnListClick(QTreeWidgetItem* item);
  void OnSave();
  void OnClear();
  // The record-plan dialog and the arming device list for the selected schedule (row + 1), both
  // modal; with no selected row the refusal 10737.
  void OnRecordPlan();
  void OnArmDevices();

  // The arming device list of device administration, modal over the owner for the schedule.
  using ArmingList = std::function<void(QWidget* owner, int scheduleId)>;
  static void SetArmingList(ArmingList list);

  QTreeWidget* List() const { return m_list; }
  CScheduleWnd* Grid() const { return m_grid; }
  QLineEdit* NameEdit() const { return m_name; }
  QCheckBox* CopyBox(int row) const { return m_copy[size_t(row)]; }
  QCheckBox* CheckAll() const { return m_checkAll; }
  QPushButton* SaveButton() const { return m_save; }
  QPushButton* ClearButton() const { return m_clear; }
  QPushButton* OkButton() const { return m_ok; }
  int SelectedRow() const { return m_row; }
  QWidget* GetDlgItem(int id) const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void LayoutControls();
  int RowID(int row) const;
  // Writes the grid's week under the row's schedule with the name; false when not stored.
  bool SaveSchedule(int row, const QString& name);
  void OnCopyBox();
  // The selected row's schedule, or 0 after the refusal.
  int SelectedScheduleOrRefuse();

  QLabel* m_title = nullptr;
  QTreeWidget* m_list = nullptr;
  QLabel* m_nameLabel = nullptr;
  QLineEdit* m_name = nullptr;
  CScheduleWnd* m_grid = nullptr;
  QLabel* m_copyLabel = nullptr;
  std::array<QCheckBox*, 10> m_copy{};
  QCheckBox* m_checkAll = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_clear = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_recordPlan = nullptr;
  QPushButton* m_armDevices = nullptr;
  TRecPlanCfgDlg* m_planPage = nullptr;
  int m_row = -1;
};

// The editor as a modal dialog over the owner.
int RunTimeScheduleDialog(QWidget* owner);
