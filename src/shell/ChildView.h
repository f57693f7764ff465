#pragma once
// The one child of the main window: it owns every panel of the main screen, lays them out on each
// size change and switches the pages (0 live view, 1 playback, 3 and 4 device management).
//
// Live view, top to bottom: title bar (30), bottom tool bar (43), then from y 74 the right view
// (274 wide) with the tree button (15 wide) beside it, the video grid, the shortcut bar (40) and,
// unless hidden, the alarm list (190). With the tree hidden the grid starts at x 15.

#include "devadmin/DeviceMngDlg.h"
#include "events/AlarmRecordDlg.h"
#include "events/PlayBackOcx.h"
#include "liveview/PreviewToolDlg.h"
#include "liveview/ShortcutsDlg.h"
#include "liveview/VideoMngDlg.h"
#include "shell/DlgBottomTool.h"
#include "shell/DlgTitle.h"
#include "shell/RightViewDlg.h"
#include "widgets/PngButton.h"

#include <QWidget>

#include <memory>

class TChildView : public QWidget {
public:
  static constexpr UINT IDC_TREE_BUTTON = 2015;
  static constexpr UINT IDC_PLAYBACK = 12526;

  explicit TChildView(int gridWindows, QWidget* parent = nullptr);
  ~TChildView() override;

  // Creates the panels and shows page 0.
  int OnCreate();
  void ShowPage(int page);
  // A page of the management container, behind its right; false when the user was refused.
  bool OpenManagementPage(int page);
  void RelayoutPanes();
  void LayoutPanes(int treeShown);
  void OnTreeButton();

  CDlgTitle& TitleBar() { return m_title; }
  TRightViewDlg& RightView() { return m_rightView; }
  TDlgBottomTool& BottomTool() { return m_bottomTool; }
  CVideoMngDlg& VideoGrid() { return m_grid; }
  TPreviewToolDlg& PreviewTool() { return m_previewTool; }
  TAlarmRecordDlg& AlarmList() { return m_alarmList; }
  CShortcutsDlg& Shortcuts() { return m_shortcuts; }
  TDeviceMngDlg& DeviceMng() { return m_deviceMng; }
  CPngButton* TreeButton() const { return m_treeButton.get(); }
  CPlayBackOcx* Playback() const { return m_playback.get(); }
  // The playback control's login request: the device of the host name hands it its login.
  void OnPlaybackLoginRequest(const QString& host);
  int TreeShown() const { return m_bTreeShown; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void SizeLayout();

  CDlgTitle m_title;
  TRightViewDlg m_rightView;
  TDlgBottomTool m_bottomTool;
  CVideoMngDlg m_grid;
  TPreviewToolDlg m_previewTool;
  TAlarmRecordDlg m_alarmList;
  CShortcutsDlg m_shortcuts;
  TDeviceMngDlg m_deviceMng;
  std::unique_ptr<CPngButton> m_treeButton;
  std::unique_ptr<CPlayBackOcx> m_playback;
  int m_bTreeShown = 1;
  BYTE m_bPlaybackStopped = 1;
  BYTE m_bSoundReleased = 1;
  // Resizes lay out the live-view panels but show them only while that page is up.
  bool m_bLivePage = false;
};
