/*
 * The constructor creates, names and sizes the widget around one clock; OnInitDialog has to be
 * called separately to start its timer, and resizing stretches it to fit.
 */
#include "users/DlgPcInfo.h"

#include "widgets/TimeCtrl.h"

#include <QPainter>

CDlgPcInfo::CDlgPcInfo(QWidget* parent) : QWidget(parent), m_clock(new CTimeCtrl(this)) {
  setObjectName(QStringLiteral("CDlgPcInfo"));
  m_clock->setObjectName(QString::number(IDC_CLOCK));
  resize(130, 90);
}

BOOL CDlgPcInfo::OnInitDialog() {
  m_clock->StartTimer();
  return TRUE;
}

void CDlgPcInfo::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

void CDlgPcInfo::resizeEvent(QResizeEvent*) {
  if (m_clock)
    m_clock->setGeometry(rect());
}
