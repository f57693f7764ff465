#pragma once
// CSetupWizardBaseConfig: page 4 of the setup wizard, the recording settings a new installation
// needs before it records: the recording disks, the space kept free, the file length, the
// retention days, the action on full disks, the record stream, the three folders and whether
// video opens by itself. OnSave checks and stores them; a refusal keeps what was stored before
// it, as the settings page does. The settings that delete or move data are an administrator's;
// other users see them read-only. A folder chooser adds a disk to the list.

#include "wizard/WizardHost.h"

#include <QWidget>

#include <functional>

class CCheckListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CSetupWizardBaseConfig : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1729;

  // The host outlives the page.
  explicit CSetupWizardBaseConfig(IWizardHost* host, QWidget* parent = nullptr);

  // The Save button; the wizard's finish calls it too. False when a check refused the values.
  bool OnSave();

  QWidget* GetDlgItem(int id) const;
  // Opens the folder browser of a folder button (1166, 1171, 1335). Tests replace the browser,
  // which also serves the button that adds a disk.
  void OnBrowse(int button);
  std::function<QString(const QString& title, const QString& start)> chooseFolder;

private:
  void AddDiskRows();
  void ShowDataValues();
  void UpdateData(bool fromControls);
  QLineEdit* NumberEdit(int id, const QRect& place);

  IWizardHost* m_host;
  CCheckListCtrl* m_disks;
  QLineEdit* m_download;
  QLineEdit* m_snapshot;
  QLineEdit* m_clip;
  QLineEdit* m_reserve;
  QLineEdit* m_fileLength;
  QLineEdit* m_normalDays;
  QLineEdit* m_alarmDays;
  QComboBox* m_diskFull;
  QComboBox* m_streamType;
  QCheckBox* m_openVideo;
  // The page's values, exchanged with the controls.
  QString m_downloadPath, m_snapshotPath, m_clipPath;
  unsigned m_reserveMb = 0;
  unsigned m_fileMinutes = 0;
  int m_normal = 0;
  int m_alarm = 0;
  int m_diskFullAction = 0;
};
