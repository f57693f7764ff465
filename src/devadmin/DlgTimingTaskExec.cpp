/*
 * Frames the IR-cut task page with OK and Cancel. OnOK passes straight to the page, which makes
 * its own checks and shows its own refusals, so the dialog needs no result from it and stays open.
 */
#include "devadmin/DlgTimingTaskExec.h"

#include "devadmin/DlgTaskIrcut.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"

#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

TDlgTimingTaskExec::TDlgTimingTaskExec(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TDlgTimingTaskExec"));
  setWindowTitle(GetLanText(11188));
  m_tab = CreateControl<QTabWidget>(this, IDC_TAB);
  m_page = new TDlgTaskIrcut(m_tab);
  m_tab->addTab(m_page, GetLanText(11166));
  m_ok = CreateControl<QPushButton>(this, IDOK);
  m_ok->setText(GetLanText(10293));
  m_cancel = CreateControl<QPushButton>(this, IDCANCEL);
  m_cancel->setText(GetLanText(10294));
  connect(m_ok, &QPushButton::clicked, this, &TDlgTimingTaskExec::OnOK);
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  resize(420, 220 + kCaptionHeight);
}

void TDlgTimingTaskExec::OnOK() { m_page->ApplyTask(); }

void TDlgTimingTaskExec::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  const QRect client = ClientArea();
  // Both buttons take the width Cancel asks for, but at least 90.
  const QSize button(std::max(90, m_cancel->sizeHint().width()), 28);
  const int bottom = client.bottom() - 5;
  // QRect::right() is the last pixel inside, hence the + 1. With a client width of 420 starting at
  // 0 and 90-pixel buttons, Cancel covers 325 to 414 and OK 230 to 319, leaving 5 pixels after
  // each.
  m_cancel->setGeometry(client.right() - 5 - button.width() + 1, bottom - button.height() + 1,
                        button.width(), button.height());
  m_ok->setGeometry(client.right() - 2 * button.width() - 10 + 1, bottom - button.height() + 1,
                    button.width(), button.height());
  m_tab->setGeometry(client.left(), client.top(), client.width(),
                     client.height() - button.height() - 15);
}
