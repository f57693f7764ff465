/*
 * Puts two pages under one tab strip and shows the page of the current tab. Replacing a page
 * places it and sets its visibility again, so SetPage works for the hidden page as well as the
 * visible one.
 */
#include "devadmin/DlgDeviceAdd.h"

#include "devadmin/InternetDeviceDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/EmptyPanel.h"

#include <QTabBar>

CDlgDeviceAdd::CDlgDeviceAdd(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "CDlgDeviceAdd");
  m_tabs = CreateControl<QTabBar>(this, IDC_TAB);
  m_tabs->addTab(GetLanText(11308));
  m_tabs->addTab(GetLanText(11309));
  m_tabs->setExpanding(false);
  SetPage(0, new TServerScanfDlg);
  SetPage(1, new CInternetDeviceDlg);
  m_tabs->setCurrentIndex(0);
  connect(m_tabs, &QTabBar::currentChanged, this, &CDlgDeviceAdd::OnTabSelChange);
  OnTabSelChange();
}

void CDlgDeviceAdd::SetPage(int index, QWidget* page) {
  QWidget*& slot = index == 0 ? m_search : m_back;
  // Any other index leaves before the slot is used, and the widget passed in stays with the
  // caller.
  if (index != 0 && index != 1)
    return;
  // Passing the page already in the slot keeps it alive.
  if (slot && slot != page)
    slot->deleteLater();
  slot = page;
  // setParent hides a widget, so OnTabSelChange below has to show it again when its tab is the
  // current one.
  page->setParent(this);
  PlacePages();
  OnTabSelChange();
}

void CDlgDeviceAdd::OnTabSelChange() {
  const int tab = m_tabs->currentIndex();
  if (tab != 0 && tab != 1)
    return;
  if (m_search)
    m_search->setVisible(tab == 0);
  if (m_back)
    m_back->setVisible(tab == 1);
}

void CDlgDeviceAdd::PlacePages() {
  m_tabs->setGeometry(2, 2, width() - 12, 28);
  for (QWidget* page : {m_search, m_back})
    if (page)
      page->setGeometry(2, 30, width() - 12, height() - 30);
}

void CDlgDeviceAdd::resizeEvent(QResizeEvent*) { PlacePages(); }
