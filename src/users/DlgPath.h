#pragma once
// CDlgPath: the system settings page of the device-management container (page 3): how long logs
// and recordings are kept, the recording disks and their reserved space, the file length, the
// disk-full action, the record stream, the storage folders, the start-up and alarm options, the
// notification port, the language and the start with the system. Beside the save, the
// configuration menu exports and imports the whole configuration.
//
// Save checks the values in a fixed order; the first refused one shows its message (most restore
// the stored value into the edit and take the focus there) and ends the save, leaving what the
// earlier steps stored in the record. Accepted values go into Systemcfg.xml key by key and then
// with the whole record. A changed language ends in the restart of the program in that language
// (administrators only; the database is kept). The settings that delete or move data (kept days,
// disks, reserved space, full-disk action, folders) are an administrator's: other users see them
// read-only and their save keeps the stored values.

#include "platform/WinTypes.h"
#include "users/SystemSettingsHost.h"

#include <QWidget>

#include <functional>

class CCheckListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDlgPath : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 159;
  static constexpr int kConfigurationButton = 1188; // the export and import menu

  explicit CDlgPath(ISystemSettingsHost* host, QWidget* parent = nullptr);

  // TRUE when every value was accepted and saved (also when the language change was asked for).
  BOOL OnSave();
  QWidget* GetDlgItem(int id) const;

  // The folder picker and the plain system box of step 9; tests replace them.
  std::function<QString(const QString& title, const QString& start)> chooseFolder;
  std::function<void(const QString& text)> plainBox;
  // The archive of the configuration's export (save) or import; tests answer for the user.
  std::function<QString(bool save)> chooseArchive;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  void ShowValues(const SystemSettingsValues& s);
  void ShowDataValues(const SystemSettingsValues& s);
  // Puts the stored values into the controls the operator left as shown, so that a save keeps
  // what was saved elsewhere since (the wizard, say).
  void TakeStoredIntoUntouched(const SystemSettingsValues& stored);
  QStringList CheckedDisks() const;
  void Store(const SystemSettingsValues& s);
  void OnBrowse(int button);
  QLineEdit* NumberEdit(int id);
  QCheckBox* CheckBox(int id, int textId);
  int Number(int id) const;
  bool Checked(int id) const;
  void Restore(int id, qint64 value);
  void Refuse(int textId, int focusId, int captionId = 10122);
  BOOL ReportUnsaved(const QString& operation);
  bool ChangeLanguage(int index);

  ISystemSettingsHost* m_host;
  SystemSettingsValues m_shown; // what the controls were last filled with
  CCheckListCtrl* m_disks = nullptr;
  QComboBox* m_language = nullptr;
  QComboBox* m_diskFull = nullptr;
  QComboBox* m_streamType = nullptr;
  QComboBox* m_connectionTime = nullptr;
};
