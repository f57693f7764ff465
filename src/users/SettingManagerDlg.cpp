/*
 * Shows a panel of buttons and sends each click through one table to the dialog or menu behind it.
 * The table holds a button's skin name, text number, required right and the slot in
 * SettingPanelDialogs; OnInitDialog labels the buttons from it and OnButtonClicked checks the
 * right before opening anything. The slots are shared by the whole process and filled through
 * SetSettingPanelDialogs. The configuration button has no slot and leads through TrackConfigMenu
 * to OnCommand.
 */
#include "users/SettingManagerDlg.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "users/ConfigurationMenu.h"
#include "users/UserRights.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QAbstractButton>

#include <utility>

namespace {

// Built on first use, so the slots exist even when SetSettingPanelDialogs is called during static
// initialization.
SettingPanelDialogs& Dialogs() {
  static SettingPanelDialogs dialogs;
  return dialogs;
}

struct PanelButton {
  const char* name;
  int text;
  int right; // 0: none needed
  // A pointer to the member, not a function: the table stays constant while the slot is looked up
  // at the click, so dialogs set later take effect. Null marks the button that opens the
  // configuration menu.
  std::function<void(QWidget*)> SettingPanelDialogs::*dialog;
};

const PanelButton kPanelButtons[7] = {
    {"BTN_DEVICE_MANAGE", 10992, TSettingManagerDlg::kDeviceRight,
     &SettingPanelDialogs::deviceManager},
    {"BTN_RECORD_PLAN", 10993, TSettingManagerDlg::kRecordPlanRight,
     &SettingPanelDialogs::recordPlan},
    {"BTN_SCHEME_CONFIG", 10994, TSettingManagerDlg::kAlarmPlanRight,
     &SettingPanelDialogs::alarmPlan},
    {"BTN_USER_MANAGER", 10995, 0, &SettingPanelDialogs::userManager},
    {"BTN_USER_CONFIG", 10997, TSettingManagerDlg::kConfigRight, nullptr},
    {"BTN_GROUP_CONFIG", 10764, 0, &SettingPanelDialogs::groupConfig},
    {"BTN_STREAM_SVR_MANAGE", 11092, 0, &SettingPanelDialogs::streamServers},
};

void RefuseRight() { MyMessageBox::Show(GetLanText(10616), GetLanText(10292), 0); }

bool IsAdministrator() { return TreeContext().IsAdministrator(); }

} // namespace

SettingPanelDialogs SetSettingPanelDialogs(SettingPanelDialogs dialogs) {
  // The exchange hands back the former set, so a caller can put it back afterwards.
  return std::exchange(Dialogs(), std::move(dialogs));
}

TSettingManagerDlg::TSettingManagerDlg(QWidget* parent) : CSkinDialog(IDD, parent) {}

BOOL TSettingManagerDlg::OnInitDialog() {
  SetSkinFile(Skin::MainPath(QStringLiteral("menumanagecfg_config.ini")));
  CSkinDialog::OnInitDialog();
  SetLabelText(QStringLiteral("STATIC_TITELINFO"), GetLanText(10991));
  // A name the skin lacks, or one that belongs to a control of another type, gives null from the
  // cast and is passed over.
  for (const PanelButton& button : kPanelButtons)
    if (auto* control =
            qobject_cast<QAbstractButton*>(GetSkinControl(0, QString::fromLatin1(button.name))))
      control->setText(GetLanText(button.text));
  return TRUE;
}

void TSettingManagerDlg::OnButtonClicked(const QString& name) {
  for (const PanelButton& button : kPanelButtons) {
    if (name != QLatin1String(button.name))
      continue;
    // All three conditions must hold. A right of 0 passes the first, which is why the stream
    // server button, with 0 in the table, gets its administrator test in the third. The second
    // goes by the right's value, so it covers any row that carries kConfigRight.
    const bool allowed =
        (button.right == 0 || TreeContext().HasRight(DWORD(button.right))) &&
        (button.right != kConfigRight || ConfigurationMenu::Allowed()) &&
        (button.dialog != &SettingPanelDialogs::streamServers || IsAdministrator());
    if (!allowed) {
      RefuseRight();
      return;
    }
    if (!button.dialog) {
      OnCommand(TrackConfigMenu());
      return;
    }
    // An empty slot makes the click do nothing, without a message.
    if (const auto& open = Dialogs().*button.dialog)
      open(this);
    return;
  }
}

void TSettingManagerDlg::OnLabelClicked(const QString& name) {
  if (name == QLatin1String("STATIC_TITELINFO"))
    OnButtonClicked(QStringLiteral("BTN_DEPLOY"));
}

UINT TSettingManagerDlg::TrackConfigMenu() {
  return ConfigurationMenu::Track(GetSkinControl(0, QStringLiteral("BTN_USER_CONFIG")));
}

BOOL TSettingManagerDlg::OnCommand(UINT id) {
  // The lambda calls the virtual ChooseArchive, so an override in a derived class also answers for
  // the menu commands, as it does for export and import.
  return ConfigurationMenu::Run(id, [this](bool save) { return ChooseArchive(save); });
}

QString TSettingManagerDlg::ChooseArchive(bool save) {
  return ConfigurationMenu::ChooseArchiveFile(this, save);
}

void TSettingManagerDlg::OnExportConfig() {
  ConfigurationMenu::Export([this](bool save) { return ChooseArchive(save); });
}

void TSettingManagerDlg::OnImportConfig() {
  ConfigurationMenu::Import([this](bool save) { return ChooseArchive(save); });
}
