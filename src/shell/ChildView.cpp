/*
 * Arranges the main window's panels and switches between live view, playback and the management
 * pages. OnCreate must run before any layout or page change, because it makes the tree button and
 * the playback control that those use. ShowPage decides which panels are visible, while
 * LayoutPanes places them from the tree and alarm-list flags. The two meet in m_bLivePage, which
 * keeps a layout from showing live panels over another page.
 */
#include "shell/ChildView.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "liveview/GroupConfigDlg.h"
#include "liveview/GroupTreeDlg.h"
#include "shell/AppSettingsHost.h"
#include "shell/ManagementPages.h"
#include "shell/QelDvrClientApp.h"
#include "users/DlgPath.h"
#include "users/LogDlg.h"
#include "users/UserManagerDlg.h"
#include "widgets/SkinLayout.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int kTitleHeight = 30;
constexpr int kBottomToolHeight = 43;
constexpr int kPanesTop = 74;
constexpr int kRightViewWidth = 274;
constexpr int kTreeButtonWidth = 15;
constexpr int kShortcutHeight = 40;
constexpr int kAlarmHeight = 190;
constexpr int kPreviewToolTop = 73;
constexpr int kPreviewToolHeight = 60;
constexpr int kDeviceMngTop = 133;
} // namespace

TChildView::TChildView(int gridWindows, QWidget* parent)
    : QWidget(parent), m_title(this), m_rightView(this), m_bottomTool(this),
      m_grid(gridWindows, this), m_previewTool(this), m_alarmList(this), m_shortcuts(this),
      m_deviceMng(this) {
  setObjectName(QStringLiteral("TChildView"));
  // Hidden until ShowPage chooses among them, so that no panel appears before it is set up and
  // placed.
  for (QWidget* panel :
       std::initializer_list<QWidget*>{&m_rightView, &m_bottomTool, &m_grid, &m_previewTool,
                                       &m_alarmList, &m_shortcuts, &m_deviceMng})
    panel->hide();
}

// The page query captures this view and must not outlive it. The two registrations are cleared
// only if they still name this view's own panels, so one made by another view stays.
TChildView::~TChildView() {
  CGroupTreeDlg::SetToolBarPageQuery(nullptr);
  if (GetVideoMngDlg() == &m_grid)
    RegisterVideoMngDlg<CVideoMngDlg>(nullptr);
  if (GetAlarmRecordDlg() == &m_alarmList)
    RegisterAlarmRecordDlg(nullptr);
}

int TChildView::OnCreate() {
  m_treeButton = std::make_unique<CPngButton>(this);
  m_treeButton->SetImage(Skin::MainPath(QStringLiteral("ShowTree.png")), FALSE);
  m_treeButton->hide();
  connect(m_treeButton.get(), &QAbstractButton::clicked, this, [this] { OnTreeButton(); });
  m_title.OnInitDialog();
  m_title.show();
  InstallDevicePanelGroups();
  m_rightView.OnInitDialog();
  m_bottomTool.OnInitDialog();
  // ShowPage uses m_playback, which is made further down, so this callback must not run before
  // then. OnCreate opens the first page itself at its end.
  m_bottomTool.ShowPage = [this](int page) { ShowPage(page); };
  CGroupTreeDlg::SetToolBarPageQuery([this] { return m_bottomTool.CurrentPage(); });
  InstallAlarmAndSchedulePages(m_deviceMng);
  m_deviceMng.SetPage(2, new TGroupConfigDlg);
  m_deviceMng.SetPage(3, new CDlgPath(&AppSettingsHost()));
  m_deviceMng.SetPage(5, new TUserManagerDlg);
  m_deviceMng.SetPage(6, new TLogDlg(nullptr, true));
  m_previewTool.ShowManagementPage = [this](int page) { return OpenManagementPage(page); };
  m_previewTool.OnInitDialog();
  m_shortcuts.RelayoutPanes = [this] { RelayoutPanes(); };
  m_shortcuts.OnInitDialog();
  m_grid.OnInitDialog();
  RegisterVideoMngDlg(&m_grid);
  RegisterAlarmRecordDlg(&m_alarmList);
  m_alarmList.SetPopupQuery([] { return TheApp().m_SysConfig.PopupAlarmWnd != 0; });
  m_playback = std::make_unique<CPlayBackOcx>(this);
  m_playback->SetConnection(TheApp().m_pConnection);
  m_playback->hide();
  m_playback->SetUserID(TheApp().UserID);
  m_playback->LoginRequest = [this](const QString& host) { OnPlaybackLoginRequest(host); };
  SizeLayout();
  ShowPage(0);
  return 0;
}

void TChildView::resizeEvent(QResizeEvent*) {
  // A resize can arrive before OnCreate has made the tree button, which LayoutPanes uses without a
  // check. OnCreate lays everything out itself once the parts exist.
  if (m_treeButton)
    SizeLayout();
}

void TChildView::SizeLayout() {
  const int w = width();
  const int h = height();
  m_title.setGeometry(0, 0, w, kTitleHeight);
  m_bottomTool.setGeometry(0, kTitleHeight, w, kBottomToolHeight);
  m_previewTool.setGeometry(0, kPreviewToolTop, w, kPreviewToolHeight);
  LayoutPanes(m_bTreeShown);
  m_deviceMng.setGeometry(0, kDeviceMngTop, w, h - kDeviceMngTop);
  m_playback->setGeometry(0, kPreviewToolTop, w, h - kPreviewToolTop);
  // Each resize closes the alarm list and folds the bottom panel, whatever was open before. The
  // panes are laid out again because the first pass used the old flag; this one gives the grid the
  // alarm list's 190 pixels.
  m_shortcuts.m_bAlarmListHidden = 1;
  RelayoutPanes();
  m_rightView.BottomPanel().m_bFolded = 1;
  m_rightView.FoldBottomPanel(1);
}

void TChildView::RelayoutPanes() { LayoutPanes(m_bTreeShown); }

// At 1280 by 800 with the tree and alarm list shown, x is 274 + 15 = 289 and gridBottom is 800 -
// 40 - 190 = 570. The grid is then 989 wide and 496 high, the shortcut bar runs from 570 to 610,
// and the alarm list fills the rest. With the alarm list hidden, gridBottom is 760.
void TChildView::LayoutPanes(int treeShown) {
  const int w = width();
  const int h = height();
  const bool alarmHidden = m_shortcuts.m_bAlarmListHidden != 0;
  const int gridBottom = alarmHidden ? h - kShortcutHeight : h - kShortcutHeight - kAlarmHeight;
  const int x = treeShown ? kRightViewWidth + kTreeButtonWidth : kTreeButtonWidth;
  const int paneHeight = h - kPanesTop;
  m_rightView.setGeometry(0, kPanesTop, kRightViewWidth, paneHeight);
  m_treeButton->SetImage(
      Skin::MainPath(treeShown ? QStringLiteral("ShowTree.png") : QStringLiteral("HideTree.png")),
      FALSE);
  m_treeButton->setGeometry(treeShown ? kRightViewWidth : 0, kPanesTop, kTreeButtonWidth,
                            paneHeight);
  const QRect grid(x, kPanesTop, w - 2 - x, gridBottom - kPanesTop);
  m_grid.setGeometry(grid);
  m_shortcuts.setGeometry(x, gridBottom, w - 2 - x, kShortcutHeight);
  m_alarmList.setGeometry(x, h - kAlarmHeight, w - 2 - x, kAlarmHeight);
  m_grid.m_normalRect = grid;
  // Positions are updated on any page, so they are right on return to live view, but visibility is
  // changed only while live view is showing.
  if (!m_bLivePage)
    return;
  m_alarmList.setVisible(!alarmHidden);
  m_rightView.setVisible(treeShown != 0);
  if (m_shortcuts.m_pPopup)
    m_shortcuts.m_pPopup->setVisible(m_shortcuts.m_nPopupShow != 0);
}

void TChildView::OnTreeButton() {
  m_bTreeShown = !m_bTreeShown;
  LayoutPanes(m_bTreeShown);
  if (!m_shortcuts.m_bAlarmListHidden)
    m_alarmList.show();
}

// First ends what the previous page had running, then shows the new one. Page 1 is playback, 3 and
// 4 are the two groups of management pages, 2 changes no panels, and any other number is live
// view. The two flags keep playback from being stopped, or the sound released, twice in a row.
void TChildView::ShowPage(int page) {
  m_previewTool.ShowPage(page);
  if (!m_bPlaybackStopped) {
    m_playback->StopPlay(-1);
    m_bPlaybackStopped = 1;
  }
  if (!m_bSoundReleased) {
    m_shortcuts.ApplySoundToSelectedWindow(0);
    m_bSoundReleased = 1;
  }
  if (m_shortcuts.m_pPopup)
    m_shortcuts.m_pPopup->hide();
  // Playback, sound and the popup have been dealt with by now, but the visible panels and
  // m_bLivePage stay as they were.
  if (page == 2)
    return;
  const bool live = page != 1 && page != 3 && page != 4;
  const bool playback = page == 1;
  // Set before RelayoutPanes runs below, which reads it.
  m_bLivePage = live;
  m_playback->setVisible(playback);
  m_bottomTool.show();
  m_rightView.setVisible(live);
  m_treeButton->setVisible(live);
  m_previewTool.setVisible(!live && !playback);
  m_grid.setVisible(live);
  m_shortcuts.setVisible(live);
  m_alarmList.setVisible(live);
  m_deviceMng.setVisible(!live && !playback);
  // Read before ShowBottomPanel, so that the panel can be folded again if it was folded when live
  // view was left.
  const int folded = m_rightView.BottomPanel().m_bFolded;
  if (live) {
    m_shortcuts.ApplySoundToSelectedWindow(1);
    m_bSoundReleased = 0;
    m_rightView.ShowBottomPanel(1);
    if (folded)
      m_rightView.FoldBottomPanel(1);
    // Comes last: the calls above showed the tree and alarm list regardless of their flags, and
    // this hides whichever is switched off.
    RelayoutPanes();
  } else if (playback) {
    m_playback->Prepare();
    m_playback->StopPlay(-1);
    // Marks playback as in use, so the next page change stops it.
    m_bPlaybackStopped = 0;
    m_rightView.ShowBottomPanel(0);
  } else {
    // The page last shown of the group, unless the user may no longer open it.
    const int last = page == 3 ? m_deviceMng.m_nLastHighPage : m_deviceMng.m_nLastLowPage;
    const bool allowed = MayOpen(ManagementPage(last), TheApp().m_UserRights);
    // If the remembered page is refused, page 3 falls back to management page 3 and page 4 to
    // management page 0.
    m_deviceMng.ShowPage(allowed ? last : (page == 3 ? 3 : 0));
    m_rightView.ShowBottomPanel(0);
  }
}

bool TChildView::OpenManagementPage(int page) {
  // The right is checked before anything changes, so a refusal leaves the current page in place
  // and the caller learns of it from the result.
  if (!TheApp().CheckPage(ManagementPage(page)))
    return false;
  m_deviceMng.ShowPage(page);
  return true;
}

void TChildView::OnPlaybackLoginRequest(const QString& host) {
  TDeviceCache* cache = GetDeviceCache();
  auto* device = cache ? dynamic_cast<CIDevice*>(cache->FindByHostAndPort(host, 0)) : nullptr;
  // Playback reuses the login of a cached device. With no cache, no matching device or a negative
  // handle, the request is left unanswered.
  if (device && device->GetLoginHandle() >= 0)
    m_playback->SetLoginHandle(device->GetLoginHandle());
}

void TChildView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed part is filled, as background behind the panels.
  painter.fillRect(event->rect(), QColor(69, 106, 187));
}
