/*
 * Hosts the main device tree and the view-group panel below two tab buttons and shows one of them
 * at a time. OnInitDialog creates and registers the tree and builds the group panel through the
 * installed factory, so the factory has to be set before that call to take effect. Afterwards
 * ShowTab switches visibility and resizeEvent gives both children the same rectangle.
 */
#include "device/tree/DlgDev.h"

#include "device/ObjectRegistry.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "widgets/ControlWindow.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QPainter>

#include <mutex>

namespace {

std::mutex g_factoryMutex;
CDlgDev::GroupPanelFactory g_groupPanelFactory;

constexpr const char* kDevLayout = "DEV_config.ini";

} // namespace

void CDlgDev::SetGroupPanelFactory(GroupPanelFactory factory) {
  std::lock_guard lock(g_factoryMutex);
  g_groupPanelFactory = std::move(factory);
}

CDlgDev::CDlgDev(QWidget* parent)
    : CSkinDialog(IDD, parent), m_deviceTab(this), m_groupTab(this),
      m_background(Skin::MainPath("bg.png")) {}

BOOL CDlgDev::OnInitDialog() {
  SetDlgCtrlID(&m_deviceTab, IDC_DEVICE_TAB);
  SetDlgCtrlID(&m_groupTab, IDC_GROUP_TAB);
  const QString tabImage = Skin::MainPath("device_list.png");
  m_deviceTab.SetImage(tabImage, FALSE);
  m_groupTab.SetImage(tabImage, FALSE);
  PlaceTab(m_deviceTab, "BTN_DEVICE_LIST");
  m_deviceTab.SetChecked(TRUE);
  PlaceTab(m_groupTab, "BTN_GROUP_LIST");
  m_deviceTab.SetCaption(0, 2, 1, GetLanText(10299), RGB(0, 0, 0), 15, 0);
  m_groupTab.SetCaption(0, 2, 1, GetLanText(10310), RGB(0, 0, 0), 15, 0);
  connect(&m_deviceTab, &QAbstractButton::clicked, this, [this] { ShowDeviceList(); });
  connect(&m_groupTab, &QAbstractButton::clicked, this, [this] { ShowGroupList(); });

  m_tree.CreateTree(IDC_DEVICE_TREE, this, TRUE);
  RegisterQelTree(&m_tree);
  if (!m_groupPanel) {
    GroupPanelFactory factory;
    {
      // Copied under the lock and called after its release, so a factory that itself calls
      // SetGroupPanelFactory does not deadlock on the non-recursive mutex.
      std::lock_guard lock(g_factoryMutex);
      factory = g_groupPanelFactory;
    }
    m_groupPanel = factory ? factory(this) : nullptr;
    if (!m_groupPanel)
      m_groupPanel = new QWidget(this);
    m_groupPanel->setParent(this);
    m_groupPanel->hide();
  }
  m_tree.show();
  // The null event means layout only: the base class handler is skipped and the new children get
  // their rectangle.
  resizeEvent(nullptr);
  return TRUE;
}

void CDlgDev::PlaceTab(CPngButton& tab, const char* key) {
  ApplyControlRect(&tab, ReadControlRect(kDevLayout, key, LayoutMode::Absolute));
}

void CDlgDev::ShowDeviceList() { ShowTab(false); }
void CDlgDev::ShowGroupList() { ShowTab(true); }

void CDlgDev::ShowTab(bool groups) {
  m_deviceTab.SetChecked(!groups);
  m_groupTab.SetChecked(groups);
  m_tree.setVisible(!groups);
  if (m_groupPanel)
    m_groupPanel->setVisible(groups);
}

void CDlgDev::resizeEvent(QResizeEvent* event) {
  if (event)
    CSkinDialog::resizeEvent(event);
  // A panel 800 high leaves the children 765, starting at y 35.
  const QRect below(0, kTabStripHeight, width(), height() - kTabStripHeight);
  // Under another parent these coordinates would not fit, so the tree is placed only while it is a
  // child of this panel.
  if (m_tree.parentWidget() == this)
    m_tree.setGeometry(below);
  if (m_groupPanel)
    m_groupPanel->setGeometry(below);
}

void CDlgDev::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void CDlgDev::keyPressEvent(QKeyEvent* event) {
  // Accepted without effect, because a Qt dialog takes these keys as cancel or default button.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  CSkinDialog::keyPressEvent(event);
}
