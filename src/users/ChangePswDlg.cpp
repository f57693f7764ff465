/*
 * Builds the password form and, on confirmation, replaces the current actor's stored password. The
 * constructor creates the controls and places them from the layout file. The OK button and
 * accept() both lead to OnOK, so either way the same checks run. OnOK checks, stores, reports,
 * closes and then requests the restart, in that order; a refusal or a failed store leaves the
 * dialog open.
 */
#include "users/ChangePswDlg.h"

#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "users/PasswordHash.h"
#include "users/RestartFlag.h"
#include "users/UserDialogs.h"
#include "users/UserStore.h"
#include "widgets/ColorStatic.h"
#include "widgets/SkinLayout.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
const QSize kPswModifySize(356, 233);
const QString kPswModifyLayout = QStringLiteral("PswModify_config.ini");
} // namespace

TChangePswDlg::TChangePswDlg(QWidget* parent)
    : TBaseDialog(IDD, parent), m_background(Skin::MainPath(QStringLiteral("Psw_normal_en.png"))),
      m_old(MakePasswordEdit(this, 1585)), m_new(MakePasswordEdit(this, 1132)),
      m_confirm(MakePasswordEdit(this, 1124)) {
  auto* title = MakeLabel(this, 1001, 11016);
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setPixelSize(13);
  title->setFont(titleFont);
  auto* ok = CreateControl<QPushButton>(this, IDOK);
  auto* cancel = CreateControl<QPushButton>(this, IDCANCEL);
  ok->setText(GetLanText(10293));
  cancel->setText(GetLanText(10294));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The keys go to the layout lookup exactly as spelled, so a key changed here must change in
  // PswModify_config.ini too.
  const std::pair<const char*, QWidget*> places[] = {
      {"BTN_OK", ok},
      {"BTN_CANCLE", cancel},
      {"STATIC_OLDPSW", MakeLabel(this, 1582, 11017)},
      {"STATIC_NEWPSW", MakeLabel(this, 1583, 11018)},
      {"STATIC_CONFRIM", MakeLabel(this, 1584, 11019)},
      {"STATIC_TITLE", title},
      {"EDIT_OLDPSW", m_old},
      {"EDIT_NEWPSW", m_new},
      {"EDIT_CONFRIM", m_confirm}};
  for (const auto& [key, widget] : places)
    ApplyControlRect(widget, ReadControlRect(kPswModifyLayout, key, LayoutMode::Absolute));
  resize(kPswModifySize);
  // Needs the size set above: rect().center() is then (177, 116), so a parent centred at (500,
  // 400) puts the corner at (323, 284).
  if (parent)
    move(parent->geometry().center() - rect().center());
  m_old->setFocus();
}

QWidget* TChangePswDlg::GetDlgItem(int id) const { return FindDlgItem(this, id); }

void TChangePswDlg::OnOK() {
  const int userId = CurrentActor().userId;
  const auto user = ReadUser(userId);
  // A missing user record counts as a wrong old password; the && keeps it from being dereferenced.
  int refusal = PasswordChangeRefusal(m_new->text(), m_confirm->text(), true,
                                      user && VerifyPassword(user->UserPsw, m_old->text()));
  if (!refusal && !user)
    refusal = 10012;
  if (refusal) {
    ShowTextBox(refusal, 10122, 0, this);
    return;
  }
  if (!StoreUserPassword(userId, m_new->text()))
    return;
  ShowTextBox(11032, 10292, 0, this);
  // done() and not accept(), which is overridden to call OnOK and would start the change again.
  done(IDOK);
  RequestProgramRestart();
}

void TChangePswDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}
