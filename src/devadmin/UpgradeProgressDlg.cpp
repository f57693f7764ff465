/*
 * Shows upgrade progress as a bar with its percentage under a status line; a WM_UPGRADE_PROGRESS
 * message reaches WindowProc, which passes its wParam to SetProgress to move the bar and label
 * together.
 */
#include "devadmin/UpgradeProgressDlg.h"

#include "widgets/DialogLook.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

CUpgradeProgressDlg::CUpgradeProgressDlg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("CUpgradeProgressDlg"));
  m_bar = CreateControl<QProgressBar>(this, IDC_PROGRESS);
  m_bar->setTextVisible(false);
  m_percent = CreateControl<QLabel>(this, IDC_PERCENT);
  m_percent->setMinimumWidth(48);
  m_status = CreateControl<QLabel>(this, -1);
  m_status->setWordWrap(true);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->addWidget(m_status, 0, 0, 1, 2);
  grid->addWidget(m_bar, 1, 0);
  grid->addWidget(m_percent, 1, 1);
  setMinimumWidth(360);
  // The range comes before the first value, because SetProgress clamps against the m_upper that
  // SetRange sets.
  SetRange();
  SetProgress(0);
}

void CUpgradeProgressDlg::SetRange() {
  m_upper = 100;
  m_bar->setRange(0, m_upper);
}

void CUpgradeProgressDlg::SetProgress(int percent) {
  // QProgressBar ignores a value outside its range, so the clamp pins it instead: 120 puts the bar
  // at 100.
  m_bar->setValue(std::clamp(percent, 0, m_upper));
  m_percent->setText(QStringLiteral("%1%").arg(percent));
}

void CUpgradeProgressDlg::SetStatus(const QString& text) { m_status->setText(text); }

LRESULT CUpgradeProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_UPGRADE_PROGRESS)
    SetProgress(int(wParam));
  return 0;
}
