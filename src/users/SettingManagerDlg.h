#pragma once
// The settings menu of the right-hand panel (306): buttons that open the management dialogs, each
// behind its right, and the configuration button with the export and import of the whole
// configuration (ConfigurationMenu). The dialogs of other subsystems are handed in by the
// application.

#include "users/ConfigurationMenu.h"
#include "users/PageRights.h"
#include "widgets/SkinDialog.h"

#include <functional>

struct SettingPanelDialogs {
  std::function<void(QWidget* owner)> deviceManager;
  std::function<void(QWidget* owner)> recordPlan;
  std::function<void(QWidget* owner)> alarmPlan;
  std::function<void(QWidget* owner)> userManager;
  std::function<void(QWidget* owner)> groupConfig;
  std::function<void(QWidget* owner)> streamServers;
};
// The application's dialogs; returns the ones they replace.
SettingPanelDialogs SetSettingPanelDialogs(SettingPanelDialogs dialogs);

class TSettingManagerDlg : public CSkinDialog {
public:
  static constexpr UINT IDD = 306;
  static constexpr UINT ID_EXPORT_CONFIG = ConfigurationMenu::kExport;
  static constexpr UINT ID_IMPORT_CONFIG = ConfigurationMenu::kImport;
  static constexpr int kDeviceRight = GuardOf(GuardedPage::DeviceManager).right;
  static constexpr int kRecordPlanRight = GuardOf(GuardedPage::TimeSchedules).right;
  static constexpr int kAlarmPlanRight = GuardOf(GuardedPage::AlarmPlan).right;
  static constexpr int kConfigRight = ConfigurationMenu::kRight;

  explicit TSettingManagerDlg(QWidget* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnButtonClicked(const QString& name) override;
  void OnLabelClicked(const QString& name) override;
  BOOL OnCommand(UINT id) override;
  void OnExportConfig();
  void OnImportConfig();

protected:
  // The archive the user picks; empty when cancelled. Tests answer for the user.
  virtual QString ChooseArchive(bool save);
  // The configuration menu at the button; the chosen command or 0.
  virtual UINT TrackConfigMenu();
};
