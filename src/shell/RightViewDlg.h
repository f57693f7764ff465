#pragma once
// The column at the left edge of the live-view page: the device panel above and the lower tab
// panel below, which can fold to a 35-pixel strip.

#include "device/tree/DlgDev.h"
#include "liveview/LeftBottomViewDlg.h"
#include "shell/MenuToolDlg.h"
#include "users/SettingManagerDlg.h"

#include <QImage>
#include <QWidget>

class TRightViewDlg : public QWidget {
public:
  static constexpr UINT IDD = 301;

  explicit TRightViewDlg(QWidget* parent = nullptr);

  // Creates the device panel and the lower tab panel, both hidden.
  BOOL OnInitDialog();
  // 1 folds the lower panel to a strip, 0 unfolds it.
  void FoldBottomPanel(int fold);
  // Nonzero shows the lower panel; 0 hides it and gives the device panel the whole height.
  void ShowBottomPanel(int show);
  void ShowDevicePanel(int show);

  CDlgDev& DevicePanel() { return m_dev; }
  CLeftBottomViewDlg& BottomPanel() { return m_bottom; }
  // Held but never created as a window.
  TMenuToolDlg& MenuTool() { return m_menuTool; }
  // Held but never created as a window, like the tool menu.
  TSettingManagerDlg& SettingManager() { return m_settingManager; }
  // 1 while the lower panel is unfolded; 0 folded or hidden.
  int m_bBottomUnfolded = 0;
  int m_bDevicePanelShown = 0;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void PlaceDevicePanel(int height);

  // The size the panels were last placed for: a resize delivered late (on showing) to the same
  // size keeps a fold made since.
  QSize m_placedFor;

  CDlgDev m_dev;
  CLeftBottomViewDlg m_bottom;
  TMenuToolDlg m_menuTool;
  TSettingManagerDlg m_settingManager;
  QImage m_background;
};
