#include "devadmin/DeviceMngDlg.h"

#include "devadmin/AreaAddDlg.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "devadmin/SetupComponents.h"
#include "device/ObjectRegistry.h"
#include "device/tree/ConfigTree.h"
#include "events/RecPlanCfgDlg.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"
#include "widgets/WindowHelpers.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

const char* const kPageNames[TDeviceMngDlg::kPageCount] = {
    nullptr,           "CSetAlarmLink", "TGroupConfigDlg", "CDlgPath", "TTimeScheduleDlg",
    "TUserManagerDlg", "TLogDlg"};

QWidget* EmptyPage(const char* name) {
  auto* page = new QWidget;
  MakeEmptyPanel(page, name);
  return page;
}

} // namespace

TDeviceMngDlg::TDeviceMngDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TDeviceMngDlg"));
  m_bg.load(Skin::MainPath(QStringLiteral("bg.png")));
  m_setupBg.load(Skin::MainPath(QStringLiteral("setup_bg.png")));

  m_deviceButton = new CPngButton(this);
  m_groupButton = new CPngButton(this);
  m_deviceButton->setObjectName(QString::number(IDC_DEVICE_LIST));
  m_groupButton->setObjectName(QString::number(IDC_GROUP_LIST));
  const QString image = Skin::MainPath(QStringLiteral("device_list.png"));
  for (CPngButton* button : {m_deviceButton, m_groupButton})
    button->SetImage(image, FALSE);
  m_deviceButton->setGeometry(ReadControlRect(QStringLiteral("BTN_DEVICE_LIST")));
  m_groupButton->setGeometry(ReadControlRect(QStringLiteral("BTN_GROUP_LIST")));
  m_deviceButton->SetChecked(TRUE);
  m_deviceButton->SetCaption(0, 5, 0, GetLanText(10299), 0, 15, 0);
  // The groups are not kept here: a group tab would lead nowhere, so it is never shown.
  m_groupButton->SetCaption(0, 5, 0, GetLanText(10310), 0, 15, 0);
  m_groupButton->setEnabled(false);
  m_groupButton->hide();

  m_tree = new TConfigTree(this);
  m_tree->SetOwner(this);
  m_tree->CreateTree(IDC_TREE, this, TRUE);
  m_tree->setGeometry(20, 40, 220, 310);
  m_previousTree = GetConfigTree();
  RegisterConfigTree(m_tree);

  m_form = new TServerInfoDlg(this);
  m_form->SetConfigTree(m_tree);
  m_deviceAdd = new CDlgDeviceAdd(this);
  for (int page = 1; page < kPageCount; ++page)
    SetPage(page, EmptyPage(kPageNames[page]));
  SetPlanPage(EmptyPage("TRecPlanCfgDlg"));
  CreateSetupComponent();
  ShowPage(0);
  m_form->ShowDevice(nullptr, 0); // the area of the tree's first node
}

TDeviceMngDlg::~TDeviceMngDlg() {
  // A modal container hands the registration back to the page's own tree.
  if (GetConfigTree() == m_tree)
    RegisterConfigTree(m_previousTree);
  delete m_setup;
}

QWidget* TDeviceMngDlg::ConfigControl() const { return m_setup; }

void TDeviceMngDlg::CreateSetupComponent() {
  int error = 0;
  m_setup = ::CreateSetupComponent(QString::fromLatin1(kZelkOcxClassId), this, &error);
  if (!m_setup) {
    MyMessageBox::Show(
        QStringLiteral("%1 Error=%2").arg(QStringLiteral("ZELKOCX Error")).arg(error), QString(),
        0);
    return;
  }
  m_setup->setObjectName(QString::number(IDC_SETUP));
  m_setup->SetLanguage(SetupLanguageCode());
  m_setup->hide();
}

QRect TDeviceMngDlg::ReadControlRect(const QString& key) {
  const LayoutRect r =
      ::ReadControlRect(QStringLiteral("DEV_config.ini"), key, LayoutMode::Absolute);
  return QRect(r.left, r.top, r.width(), r.height());
}

void TDeviceMngDlg::SetPage(int page, QWidget* widget) {
  if (page < 1 || page >= kPageCount || !widget)
    return;
  if (QWidget* old = m_pages[size_t(page)]; old && old != widget)
    old->deleteLater();
  m_pages[size_t(page)] = widget;
  widget->setParent(this);
  PlacePages();
  if (m_nCurPage >= 0)
    ShowPage(m_nCurPage);
}

void TDeviceMngDlg::SetPlanPage(QWidget* widget) {
  if (m_planPage && m_planPage != widget)
    m_planPage->deleteLater();
  m_planPage = widget;
  widget->setParent(this);
  PlacePages();
  if (m_nCurPage >= 0)
    ShowPage(m_nCurPage);
}

void TDeviceMngDlg::ShowPage(int page) {
  m_nCurPage = page;
  (page > 1 ? m_nLastHighPage : m_nLastLowPage) = page;
  const int shown = page >= 0 && page < kPageCount ? page : 0;
  const bool devices = shown == 0;
  // A container built before the main tree had nodes copies them when its tree first shows.
  // Its form then names the area of the first node, as a container built later does.
  if ((devices || shown == 1) && m_tree->topLevelItemCount() == 0 && m_tree->InitTree())
    m_form->ShowDevice(nullptr, 0);
  m_tree->setVisible(devices || shown == 1);
  m_form->setVisible(devices);
  m_deviceAdd->setVisible(devices);
  m_deviceButton->setVisible(devices || shown == 1 || shown == 4);
  for (int i = 1; i < kPageCount; ++i)
    if (QWidget* widget = m_pages[size_t(i)])
      widget->setVisible(i == shown);
  if (m_planPage) {
    m_planPage->setVisible(shown == 4);
    // Built afresh each time the page shows: devices and schedules may have changed meanwhile.
    if (auto* plan = qobject_cast<TRecPlanCfgDlg*>(m_planPage); plan && shown == 4)
      plan->Reload();
  }
  update();
  if (shown > 0)
    if (QWidget* widget = m_pages[size_t(shown)])
      TraceControlPlaces(widget, QStringLiteral("TDeviceMngDlg page %1").arg(shown));
  if (devices) {
    TraceControlPlaces(m_form, QStringLiteral("TServerInfoDlg"));
    TraceControlPlaces(m_deviceAdd, QStringLiteral("CDlgDeviceAdd"));
    TraceTreeRows();
  }
}

void TDeviceMngDlg::TraceTreeRows() {
  constexpr int kLaidOutMs = 300;
  if (!DebugTraceEnabled())
    return;
  QTimer::singleShot(kLaidOutMs, m_tree, [tree = QPointer<TConfigTree>(m_tree)] {
    if (!tree || !tree->isVisible())
      return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const QRect row = tree->visualItemRect(*it);
      if (row.isEmpty())
        continue;
      const QPoint at = tree->viewport()->mapToGlobal(row.center());
      DebugTrace(u"TDeviceMngDlg: tree row %s at %d,%d\n", (*it)->text(0), at.x(), at.y());
    }
  });
}

void TDeviceMngDlg::PlacePages() {
  const QRect c = rect();
  const int L = c.left(), T = c.top(), R = c.right() + 1, B = c.bottom() + 1;
  m_tree->setGeometry(L, T + 35, kTreeWidth - L, B - T - 35);
  const int formWidth = std::max(m_form->sizeHint().width(), 420);
  m_form->setGeometry(L + kTreeWidth, T, formWidth, B - T);
  m_deviceAdd->setGeometry(L + kTreeWidth + formWidth, T,
                           std::max(0, R - L - kTreeWidth - formWidth), B - T);
  const auto place = [](QWidget* w, QRect r) {
    if (w)
      w->setGeometry(r);
  };
  place(m_pages[2], QRect(L, T, R - L, B - T - 2));
  for (int page : {3, 5, 6})
    place(m_pages[size_t(page)], c);
  place(m_planPage, QRect(L, T + 35, kTreeWidth - L, B - T - 35));
  place(m_pages[4], QRect(L + kTreeWidth, T, R - L - kTreeWidth, B - T));
  place(m_pages[1], QRect(L + kTreeWidth, T, R - L - kTreeWidth, B - T));
}

void TDeviceMngDlg::resizeEvent(QResizeEvent*) { PlacePages(); }

void TDeviceMngDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The skin of the device panel, so that the tab strip looks as it does on the live page.
  if (m_bg.isNull())
    painter.fillRect(rect(), palette().window());
  else
    PaintImage(&painter, rect(), &m_bg, TRUE);
  if (m_nCurPage == 0)
    painter.fillRect(QRect(292, 5, width() - 292, height() - 5), palette().base());
}

void TDeviceMngDlg::keyPressEvent(QKeyEvent* event) {
  // Neither key closes the page.
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter: return event->accept();
  default: QWidget::keyPressEvent(event);
  }
}

void TDeviceMngDlg::ShowDevice(CIDevice* device, BOOL area) {
  m_form->m_bAddMode = area ? 1 : 0;
  m_form->m_bProtocolCombo = 0;
  m_form->ShowDevice(device, 0);
}

void TDeviceMngDlg::EnableDeviceForm(BOOL enable) { m_form->setEnabled(enable); }

void TDeviceMngDlg::SetAlarmLinkDevice(CDeviceBase* object) {
  if (m_alarmLinkTarget)
    m_alarmLinkTarget(object);
}

void TDeviceMngDlg::MarkSearchResult(const QString& host, int port, int state) {
  if (auto* search = qobject_cast<TServerScanfDlg*>(m_deviceAdd->Page(0)))
    search->MarkSearchResult(host, port, state);
}

int TDeviceMngDlg::RunAreaDialog(AREA_DIALOG& dialog) {
  CAreaAddDlg box(this);
  box.CentreOver(window());
  return box.DoModal(dialog);
}
