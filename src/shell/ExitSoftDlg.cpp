#include "shell/ExitSoftDlg.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "shell/QelDvrClientApp.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"
#include "users/UserRules.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString kExitLayout = QStringLiteral("ExitSoft_config.ini");

// While it lives, a database error of this thread is kept as text instead of being shown; errors
// of other threads go where they went before.
class DbErrorCapture {
public:
  DbErrorCapture() : state_(std::make_shared<State>()) {
    state_->thread = std::this_thread::get_id();
    // Held while installing, so that a report of another thread finds the sink it replaced.
    std::lock_guard lock(state_->mutex);
    state_->previous = SetDbErrorSink([state = state_](const QString& message) {
      DbErrorSink forward;
      {
        std::lock_guard lock(state->mutex);
        if (std::this_thread::get_id() == state->thread) {
          state->message = message;
          return;
        }
        forward = state->previous;
      }
      if (forward)
        forward(message);
    });
  }
  ~DbErrorCapture() { SetDbErrorSink(state_->previous); }
  QString Message() const {
    std::lock_guard lock(state_->mutex);
    return state_->message;
  }

private:
  struct State {
    std::mutex mutex;
    std::thread::id thread;
    DbErrorSink previous;
    QString message;
  };
  std::shared_ptr<State> state_;
};

} // namespace

TExitSoftDlg::TExitSoftDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_background(LoginBackground()) {
  m_nameBox = CreateControl<QLineEdit>(this, 1151);
  m_passwordBox = CreateControl<QLineEdit>(this, 1152);
  m_nameLabel = CreateControl<CColorStatic>(this, 1208);
  m_passwordLabel = CreateControl<CColorStatic>(this, 1229);
  m_error = CreateControl<CColorStatic>(this, 1575);
  m_title = CreateControl<CColorStatic>(this, 1001);
  m_ok = CreateControl<CPngButton>(this, IDOK);
  m_cancel = CreateControl<CPngButton>(this, IDCANCEL);
  m_passwordBox->setEchoMode(QLineEdit::Password);
  m_passwordBox->setMaxLength(kPasswordMax);
  connect(m_ok, &CPngButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &CPngButton::clicked, this, &TExitSoftDlg::reject);
}

int TExitSoftDlg::DoModal() {
  OnInitDialog();
  DebugTrace(u"TExitSoftDlg: shown (mode %d)\n", m_nMode);
  return exec();
}

QWidget* TExitSoftDlg::GetDlgItem(int id) const { return GetControl(this, id); }

void TExitSoftDlg::OnInitDialog() {
  PlaceLoginWindow(this);
  // The exit asks for the logged-in user's password; the lock also lets an administrator in.
  m_nameBox->setEnabled(m_nMode == kModeLock);
  if (m_nMode == kModeLock)
    m_cancel->setEnabled(false);
  PlaceControls(kExitLayout, {{"BTN_OK", m_ok},
                              {"BTN_EXIT", m_cancel},
                              {"STATIC_NAME", m_nameLabel},
                              {"STATIC_PWD", m_passwordLabel},
                              {"STATIC_ERROR", m_error},
                              {"STATIC_TITLE", m_title},
                              {"EDIT_NAME", m_nameBox},
                              {"EDIT_PSW", m_passwordBox}});
  const COLORREF color = ReadSkinColor(kExitLayout, "FONT", "FONTCOLOR");
  m_nameLabel->setText(GetLanText(10442));
  m_passwordLabel->setText(GetLanText(10443));
  m_title->setText(m_strTitle);
  setWindowTitle(m_strTitle);
  for (CColorStatic* label : {m_nameLabel, m_passwordLabel, m_title}) {
    label->setFont(LoginLabelFont());
    label->SetTextColor(color);
  }
  SetupLoginButton(m_ok, GetLanText(10293));
  SetupLoginButton(m_cancel, GetLanText(10294));
  m_error->SetTextColor(ReadSkinColor(kExitLayout, "FONT", "TIPCOLOR"));
  m_error->setWordWrap(true); // a database error's description may take two lines
  m_error->clear();
  m_strUserName = TheApp().m_strUserName;
  m_nameBox->setText(m_strUserName);
  m_passwordBox->setFocus();
}

void TExitSoftDlg::OnOK() {
  m_strUserName = EnteredUserName(m_nameBox->text());
  m_strPassword = m_passwordBox->text();
  if (m_strUserName.isEmpty())
    return Refuse(GetLanText(10009));
  QString failure;
  if (CheckPassword(&failure))
    return accept();
  m_passwordBox->clear();
  Refuse(failure.isEmpty() ? GetLanText(10012) : failure);
  m_passwordBox->setFocus();
}

// A refusal is the dialog's own error text: no box covers the lock screen.
void TExitSoftDlg::Refuse(const QString& text) { m_error->setText(text); }

// A database error is the failure's text in place of the wrong-password text.
bool TExitSoftDlg::CheckPassword(QString* failure) {
  DbErrorCapture errors;
  const std::vector<UserRow> rows = ReadUserRows();
  if (!errors.Message().isEmpty()) {
    *failure = errors.Message();
    return false;
  }
  const UserRow* found = FindUserRow(rows, m_strUserName, Qt::CaseSensitive);
  if (!found)
    return false;
  // Another ordinary user's password is never tried: the answer would tell whether it is right.
  if (!MayPassLock(m_nMode == kModeLock, TheApp().m_strUserName, found->UserName,
                   found->UserLevel)) {
    *failure = GetLanText(kLockOtherUserText);
    return false;
  }
  UserRow user = *found;
  return CheckUserPassword(user, m_strPassword);
}

// In lock mode only the right password closes the dialog.
void TExitSoftDlg::reject() {
  if (m_nMode == kModeLock)
    return;
  done(IDCANCEL);
}

void TExitSoftDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void TExitSoftDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    return OnOK();
  QDialog::keyPressEvent(event);
}

void RunScreenLock(QWidget* parent) {
  TExitSoftDlg dialog(parent);
  dialog.m_nMode = TExitSoftDlg::kModeLock;
  dialog.m_strTitle = GetLanText(10248);
  dialog.DoModal();
}
