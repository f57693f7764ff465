#pragma once
// The linkage plan editor (dialog 276): the ten plans of table Trigger in a list and, for the
// chosen one, its name, alarm sound (file, test, ring duration), alarm recording and its length,
// preset, video pop-up and snapshot. Save checks the name, writes the row and then the plan in
// memory that the next alarm uses. A page of the alarm container or a modal dialog of its own.

#include "events/PlanStore.h"
#include "platform/WinTypes.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TAlarmScheduleDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 276;
  static constexpr int IDC_LIST = 1296;
  static constexpr int IDC_NAME = 1151;
  static constexpr int IDC_SOUND = 1275;
  static constexpr int IDC_SOUND_FILE = 1122;
  static constexpr int IDC_BROWSE = 1299;
  static constexpr int IDC_TEST = 1310;
  static constexpr int IDC_RING = 1301;
  static constexpr int IDC_RECORD = 1232;
  static constexpr int IDC_RECORD_LENGTH = 1092;
  static constexpr int IDC_PRESET = 1559;
  static constexpr int IDC_POPUP = 1302;
  static constexpr int IDC_MAP = 1303;
  static constexpr int IDC_WRITE = 1305;
  static constexpr int IDC_SNAPSHOT = 1274;
  static constexpr int IDC_SAVE = 1292;
  static constexpr int IDC_OK = 1581;

  explicit TAlarmScheduleDlg(QWidget* parent = nullptr);

  void FillPlanList();
  void ShowPlan();
  void OnListClick(QTreeWidgetItem* item);
  void SavePlan();
  void OnBrowse();
  void OnTestSound();

  // What plays a sound file once for the test button, and what chooses a file for "..." (its
  // answer, or empty when cancelled). Tests put their own.
  static void SetSoundPlayer(std::function<void(const QString& file)> player);
  static void SetFileChooser(std::function<QString(QWidget* parent, const QString& initial)> f);

  QTreeWidget* List() const { return m_list; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* SoundFileEdit() const { return m_soundFile; }
  QCheckBox* SoundBox() const { return m_sound; }
  QCheckBox* RecordBox() const { return m_record; }
  QCheckBox* PopupBox() const { return m_popup; }
  QCheckBox* SnapshotBox() const { return m_snapshot; }
  QComboBox* RingList() const { return m_ring; }
  QComboBox* RecordLengthList() const { return m_recordLength; }
  QComboBox* PresetList() const { return m_preset; }
  QPushButton* Button(int id) const;
  int SelectedRow() const { return m_row; }

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  PlanForm Form() const;
  int RowID(int row) const;

  QTreeWidget* m_list = nullptr;
  QLineEdit* m_name = nullptr;
  QCheckBox* m_sound = nullptr;
  QLineEdit* m_soundFile = nullptr;
  QComboBox* m_ring = nullptr;
  QCheckBox* m_record = nullptr;
  QComboBox* m_recordLength = nullptr;
  QComboBox* m_preset = nullptr;
  QCheckBox* m_popup = nullptr;
  QCheckBox* m_snapshot = nullptr;
  // The hidden flags of the plan keep what it held.
  int m_map = 0;
  int m_write = 0;
  QStringList m_ringEntries;
  QStringList m_recordEntries;
  int m_row = -1;
  bool m_filled = false;
};

// The editor as a modal dialog over the owner.
int RunAlarmPlanDialog(QWidget* owner);
