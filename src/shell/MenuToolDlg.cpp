/*
 * Labels the skin's buttons from the language table and routes each click, by control name, to a
 * dialog, the screen lock or the about box. The name joins the skin, the table in OnInitDialog and
 * the branches of OnButtonClicked, so a renamed button must change in all three. Only log search
 * is checked here against the user's rights.
 */
#include "shell/MenuToolDlg.h"

#include "devadmin/DlgBatchSetting.h"
#include "devadmin/DlgTimingTaskExec.h"
#include "foundation/LanTable.h"
#include "shell/ExitSoftDlg.h"
#include "shell/QelDvrClientApp.h"
#include "users/LogDlg.h"
#include "widgets/SkinLayout.h"

#include <QAbstractButton>

TMenuToolDlg::TMenuToolDlg(QWidget* parent) : CSkinDialog(IDD, parent) {}

BOOL TMenuToolDlg::OnInitDialog() {
  SetSkinFile(Skin::MainPath(QStringLiteral("menutool_config.ini")));
  CSkinDialog::OnInitDialog();
  SetLabelText(QStringLiteral("STATIC_TITELINFO"), GetLanText(10998));
  const struct {
    const char* name;
    int text;
  } buttons[] = {{"BTN_LOG_SEARCH", 10999},
                 {"BTN_LOCK_SYSTEM", 11011},
                 {"BTN_ABOUT", 10002},
                 {"BTN_BATCH_SET", 11176},
                 {"BTN_TASK_EXEC", 11188}};
  // The cast gives null for a control that is missing or is no button; that entry is skipped and
  // the others still get their text.
  for (const auto& button : buttons)
    if (auto* control =
            qobject_cast<QAbstractButton*>(GetSkinControl(0, QString::fromLatin1(button.name))))
      control->setText(GetLanText(button.text));
  return TRUE;
}

void TMenuToolDlg::OnButtonClicked(const QString& name) {
  // CheckPage tells the operator itself when the right is missing, so a refusal needs no message
  // here.
  if (name == QLatin1String("BTN_LOG_SEARCH")) {
    if (TheApp().CheckPage(GuardedPage::LogQuery))
      TLogDlg::RunFramed(this);
  } else if (name == QLatin1String("BTN_BATCH_SET")) {
    TDlgBatchSetting(this).DoModal();
  } else if (name == QLatin1String("BTN_TASK_EXEC")) {
    TDlgTimingTaskExec(this).DoModal();
  } else if (name == QLatin1String("BTN_LOCK_SYSTEM"))
    RunLock();
  else if (name == QLatin1String("BTN_ABOUT"))
    TheApp().OnAppAbout();
}

void TMenuToolDlg::OnLabelClicked(const QString& name) {
  if (name == QLatin1String("STATIC_TITELINFO"))
    OnButtonClicked(QStringLiteral("BTN_DEPLOY"));
}

void TMenuToolDlg::RunLock() { RunScreenLock(this); }
