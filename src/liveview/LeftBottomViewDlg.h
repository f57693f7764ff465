#pragma once
// The lower tab panel of the right view (dialog 1695): PTZ, presets, cruise and colour pages for
// the selected window's channel, under a row of tab buttons and a fold button that folds the
// whole panel to its strip.

#include "liveview/CruiseDlg.h"
#include "liveview/PresetDlg.h"
#include "liveview/PtzControlDlg.h"
#include "liveview/VideoSetDlg.h"
#include "platform/WindowMessages.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class CPngButton;

inline constexpr UINT WM_SELECTED_WND_CHANGED = 2029;

class CLeftBottomViewDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1695;
  static constexpr int kFoldId = 1018;
  // The tab buttons in the order of the tabs: PTZ, presets, cruise, colour.
  static constexpr std::array<int, 4> kTabIds = {16164, 16165, 16212, 1710};
  static constexpr int kPageTop = 35;

  explicit CLeftBottomViewDlg(QWidget* parent = nullptr);
  ~CLeftBottomViewDlg() override;

  void OnButton(int id);
  int CurrentTab() const { return m_tab; }
  QWidget* Page(int tab) const;
  CPngButton* Button(int id) const;

  TPtzControlDlg& PtzPage() { return m_ptz; }
  CPresetDlg& PresetPage() { return m_preset; }
  CCruiseDlg& CruisePage() { return m_cruise; }
  CVideoSetDlg& ColourPage() { return m_color; }

  // The right view folds (1) or unfolds (0) the panel.
  std::function<void(int fold)> FoldParent;
  int m_bFolded = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void ApplyTab();

  int m_tab = 0;
  TPtzControlDlg m_ptz;
  CPresetDlg m_preset;
  CVideoSetDlg m_color;
  CCruiseDlg m_cruise;
  CPngButton* m_fold = nullptr;
  std::array<CPngButton*, 4> m_tabs{};
};

// The PTZ speed the operator set on the PTZ page, which the mouse, the map's scroller and the
// panels steer with; the page's starting speed while no panel exists.
int CurrentPtzSpeed();
