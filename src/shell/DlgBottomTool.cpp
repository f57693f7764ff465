/*
 * Runs a strip of tab buttons that switches the main view between numbered pages. Clicks and
 * command ids meet in the same handlers; those for pages go through SwitchTo, which moves the
 * check mark, calls the ShowPage callback and records the page. The map is a separate window that
 * borrows the check mark while it is open, so m_nCurPage stays at the page beneath. OnInitDialog
 * has to follow construction, as it loads the button images and creates the map window. The free
 * functions run a page as a modal dialog.
 */
#include "shell/DlgBottomTool.h"

#include "devadmin/DeviceMngDlg.h"
#include "device/ObjectRegistry.h"
#include "emap/DlgMapMng.h"
#include "events/RecManagerDlg.h"
#include "events/RecordServices.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "platform/WindowMessages.h"
#include "shell/AppSettingsHost.h"
#include "shell/ManagementPages.h"
#include "shell/QelDvrClientApp.h"
#include "users/DlgAdvancedParam.h"
#include "users/DlgPath.h"
#include "widgets/FramedDialog.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
const QString kLayoutIni = QStringLiteral("bottom_config.ini");

LayoutRect ReadLayout(const QString& key) {
  return ReadControlRect(kLayoutIni, key, LayoutMode::Absolute);
}
} // namespace

TDlgBottomTool::TDlgBottomTool(QWidget* parent)
    : QWidget(parent), m_about(this), m_live(this), m_playback(this), m_sysConfig(this),
      m_device(this), m_emap(this), m_export(this),
      m_background(Skin::MainPath(QStringLiteral("BottomTool_bg.png"))),
      m_logo(Skin::MainPath(QStringLiteral("Logo.png"))) {
  setObjectName(QStringLiteral("TDlgBottomTool"));
  connect(&m_live, &QAbstractButton::clicked, this, [this] { OnLive(); });
  connect(&m_playback, &QAbstractButton::clicked, this, [this] { OnPlayback(); });
  connect(&m_sysConfig, &QAbstractButton::clicked, this, [this] { OnSysConfig(); });
  connect(&m_device, &QAbstractButton::clicked, this, [this] { OnDevice(); });
  connect(&m_emap, &QAbstractButton::clicked, this, [this] { OnEmap(); });
  connect(&m_export, &QAbstractButton::clicked, this, [this] { OnExport(); });
}

// Deleted here, while the buttons used by its finished handler still exist; left to the QWidget
// base, this child would outlive them. Before OnInitDialog the pointer is null and the delete does
// nothing.
TDlgBottomTool::~TDlgBottomTool() { delete m_mapDlg; }

BOOL TDlgBottomTool::OnInitDialog() {
  m_nCurPage = 0;
  m_about.SetImage(Skin::MainPath(QStringLiteral("about.png")), FALSE);
  const struct {
    CPngButton* button;
    int text;
  } tabs[] = {{&m_live, 10916},      {&m_playback, 10919}, {&m_device, 10918},
              {&m_sysConfig, 10917}, {&m_emap, 11197},     {&m_export, 11196}};
  for (const auto& tab : tabs) {
    tab.button->SetImage(Skin::MainPath(QStringLiteral("top_tab.png")), FALSE);
    tab.button->SetCaption(0, 5, 0, GetLanText(tab.text), 0, 15, 0);
  }
  LayoutButtons();
  m_mapDlg = new CDlgMapMng(this);
  m_mapDlg->hide();
  // Closing the map window gives the check mark back to the page underneath.
  connect(m_mapDlg, &QDialog::finished, this, [this] { CheckOnly(PageTab(m_nCurPage)); });
  m_about.setEnabled(false);
  m_live.SetChecked(TRUE);
  return TRUE;
}

void TDlgBottomTool::LayoutButtons() {
  const struct {
    CPngButton* button;
    const char* key;
  } places[] = {{&m_about, "BTN_ABOUT"},       {&m_live, "BTN_LIVE"},
                {&m_playback, "BTN_PLAYBACK"}, {&m_sysConfig, "BTN_SYSCONFIG"},
                {&m_device, "BTN_DVICE"},      {&m_emap, "BTN_EMAP"},
                {&m_export, "BTN_EXPORT"}};
  for (const auto& place : places)
    ApplyControlRect(place.button, ReadLayout(QString::fromLatin1(place.key)));
  // Both are placed but kept out of sight; OnExport can still be reached through OnCommand.
  m_about.hide();
  m_export.hide();
}

// An unknown id gives the live button, so the result alone does not tell a miss from IDC_LIVE.
CPngButton& TDlgBottomTool::Button(UINT id) {
  switch (id) {
  case IDC_ABOUT: return m_about;
  case IDC_PLAYBACK: return m_playback;
  case IDC_SYSCONFIG: return m_sysConfig;
  case IDC_DEVICE: return m_device;
  case IDC_EMAP: return m_emap;
  case IDC_EXPORT: return m_export;
  default: return m_live;
  }
}

// Mirrors the page numbers the handlers pass to SwitchTo: 1, 3 and 4 have their own tab, while 0
// and numbers without a tab, such as 2, give the live tab.
CPngButton& TDlgBottomTool::PageTab(int page) {
  switch (page) {
  case 1: return m_playback;
  case 3: return m_sysConfig;
  case 4: return m_device;
  default: return m_live;
  }
}

void TDlgBottomTool::CheckOnly(CPngButton& tab) {
  for (CPngButton* b : {&m_live, &m_playback, &m_sysConfig, &m_device, &m_emap})
    b->SetChecked(FALSE);
  tab.SetChecked(TRUE);
}

// From page 0, OnDevice checks its tab, calls ShowPage(4) and then stores 4; a second OnDevice
// returns at the first test. While the callback runs, CurrentPage() still gives the page being
// left.
void TDlgBottomTool::SwitchTo(CPngButton& tab, int page) {
  if (m_nCurPage == page)
    return;
  CheckOnly(tab);
  if (ShowPage)
    ShowPage(page);
  m_nCurPage = page;
}

void TDlgBottomTool::OnLive() { SwitchTo(m_live, 0); }

// A refused right leaves both the page and the check mark as they were.
void TDlgBottomTool::OnPlayback() {
  if (TheApp().CheckPage(GuardedPage::Playback))
    SwitchTo(m_playback, 1);
}

void TDlgBottomTool::OnSysConfig() { SwitchTo(m_sysConfig, 3); }

void TDlgBottomTool::OnDevice() { SwitchTo(m_device, 4); }

// Does not touch m_nCurPage: the finished handler needs it to find the tab that gets the check
// mark back. The window is centred only when hidden, so one that is already open stays where the
// user moved it.
void TDlgBottomTool::OnEmap() {
  if (!TheApp().CheckPage(GuardedPage::Map))
    return;
  CheckOnly(m_emap);
  if (m_mapDlg) {
    if (!m_mapDlg->isVisible())
      m_mapDlg->CentreOver(window());
    m_mapDlg->showNormal();
    m_mapDlg->raise();
  }
}

void TDlgBottomTool::OnExport() { TRecManagerDlg(this).DoModal(); }

BOOL TDlgBottomTool::OnCommand(UINT id) {
  switch (id) {
  case IDC_LIVE: OnLive(); break;
  case IDC_PLAYBACK: OnPlayback(); break;
  case IDC_SYSCONFIG: OnSysConfig(); break;
  case IDC_DEVICE: OnDevice(); break;
  case IDC_EMAP: OnEmap(); break;
  case IDC_EXPORT: OnExport(); break;
  case ID_DEVICE_MANAGER:
    if (TheApp().CheckPage(GuardedPage::DeviceManager))
      RunDeviceManager();
    break;
  case ID_ADVANCED_PARAM: TDlgAdvancedParam::Run(this); break;
  case ID_STOP_ALARM_SOUND: PostMessage(GetMainWindow(), WM_STOP_ALARM_SOUND, 0, 0); break;
  // These two do nothing but count as known, so the caller gets TRUE.
  case IDC_ABOUT:
  case ID_NOTHING: break;
  default: return FALSE;
  }
  return TRUE;
}

void TDlgBottomTool::RunDeviceManager() { RunDeviceManagerDialog(this); }

// The container as a dialog of its own, beside the one the child view shows as pages.
void RunDeviceManagerDialog(QWidget* owner) {
  // Created without a parent, since RunPageDialog hands it to the dialog that takes it. The pages
  // go in first because that call returns only once the dialog has closed.
  auto* container = new TDeviceMngDlg;
  InstallAlarmAndSchedulePages(*container);
  container->SetPage(3, new CDlgPath(&AppSettingsHost()));
  RunPageDialog(owner, 10918, container, QSize(1000, 640));
}

// The owner must not be null, as its window is what the dialog is centred over. The dialog lives
// on the stack and takes the page, so the page must not be used after the return.
void RunPageDialog(QWidget* owner, int titleId, QWidget* page, QSize size) {
  CFramedDialog dialog(owner);
  dialog.setWindowTitle(GetLanText(titleId));
  page->resize(size);
  dialog.SetContent(page);
  dialog.CentreOver(owner->window());
  dialog.exec();
}

void TDlgBottomTool::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
  const LayoutRect logo = ReadLayout(QStringLiteral("PICTURE_LOGO"));
  // The logo's left counts from the strip's right edge and its right is a width: with a strip of
  // 1000, left -200 and right 150, it covers columns 800 to 949. One is taken off each far corner
  // because QRect includes both corner points.
  const int left = width() + logo.left;
  PaintImage(&painter,
             QRect(QPoint(left, logo.top), QPoint(left + logo.right, logo.bottom) - QPoint(1, 1)),
             &m_logo, TRUE);
}

// The bar never closes like a dialog.
void TDlgBottomTool::keyPressEvent(QKeyEvent* event) {
  // Accepting these keys keeps them from travelling on to the parent widget, as Qt does with
  // ignored key events.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}
