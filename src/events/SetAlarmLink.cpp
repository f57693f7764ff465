/*
 * Stacks the linkage page and the plan editor below one tab bar and shows one at a time; a tab
 * click and a direct ShowTab call end in the same state, and the chosen device goes to the linkage
 * page only.
 */
#include "events/SetAlarmLink.h"

#include "events/AlarmLink.h"
#include "events/AlarmScheduleDlg.h"
#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

#include <QTabBar>

CSetAlarmLink::CSetAlarmLink(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "CSetAlarmLink"); // the page colour of the console look
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QString::number(IDC_TAB));
  m_tabs->addTab(GetLanText(11218));
  m_tabs->addTab(GetLanText(11217));
  m_link = new CAlarmLink(this);
  m_plans = new TAlarmScheduleDlg(this);
  // Connected after both pages exist: adding the first tab already emits currentChanged, and
  // ShowTab would then use null pages.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
  ShowTab(0);
}

void CSetAlarmLink::SetDevice(CDeviceBase* object) { m_link->SetDevice(object); }

void CSetAlarmLink::ShowTab(int tab) {
  // A change made here emits currentChanged, which runs ShowTab once more with the index already
  // equal.
  if (m_tabs->currentIndex() != tab)
    m_tabs->setCurrentIndex(tab);
  m_link->setVisible(tab == 0);
  m_plans->setVisible(tab == 1);
}

void CSetAlarmLink::resizeEvent(QResizeEvent*) {
  const QRect c = rect();
  m_tabs->setGeometry(c.left() + 10, c.top() + 20, std::max(m_tabs->sizeHint().width(), 300),
                      m_tabs->sizeHint().height());
  m_link->setGeometry(
      QRect(QPoint(c.left() + 2, c.top() + 60), QPoint(c.right() - 10, c.bottom())));
  m_plans->setGeometry(
      QRect(QPoint(c.left() + 10, c.top() + 60), QPoint(c.right() - 10, c.bottom())));
}
