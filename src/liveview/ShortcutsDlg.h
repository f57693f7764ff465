#pragma once
// The bar under the video grid (dialog 1696): snapshot, local recording, digital zoom, talk, sound
// and volume for the grid's selected window, the scaling of all windows, the connect commands for
// the main device tree's selection, the split selector, full screen, the view-group sequence and
// the button that hides or shows the alarm list. It follows the selected window
// (CVideoPViewDlg::UpdateToolbarState) and checks no right itself.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>

class CBitmapSlider;
class CPngButton;
class CSplitWndDlg;
class CVideoPViewDlg;
class QComboBox;
class RestUntilMoved;

class CShortcutsDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1696;
  static constexpr int IDC_ALARM = 16167;
  static constexpr int IDC_SNAPSHOT = 16168;
  static constexpr int IDC_RECORD = 16169;
  static constexpr int IDC_ZOOM_UP = 16186;
  static constexpr int IDC_ZOOM_DOWN = 16108;
  static constexpr int IDC_TALK = 1013;
  static constexpr int IDC_SOUND = 16220;
  static constexpr int IDC_SHOWMODE = 16366;
  static constexpr int IDC_SLIDER_SOUND = 1060;
  static constexpr int IDC_CONNECT = 16355;
  static constexpr int IDC_DISCONNECT = 16035;
  static constexpr int IDC_DISCONNECT_ALL = 16250;
  static constexpr int IDC_FULL_WINDOW = 1546;
  static constexpr int IDC_SEQUENCE = 1545;
  static constexpr int IDC_WINDOWS = 16239;
  static constexpr int IDC_LINE = 16038;
  static constexpr int kMaxZoomLevel = 9;

  explicit CShortcutsDlg(QWidget* parent = nullptr);
  ~CShortcutsDlg() override;

  void OnInitDialog();
  void OnButton(int id);
  // 2 the sound button; 1 and 0 when the child view shows and leaves its live page.
  void ApplySoundToSelectedWindow(int mode);
  // The last mode the child view or the button applied.
  int SelectedWindowSound() const { return m_nSoundMode; }
  // The marks of talk, record and sound and the volume slider from a window (null: none).
  void FollowWindow(const CVideoPViewDlg* window);
  void OnShowMode(int index);
  void OnVolume(int position);

  CPngButton* Button(int id) const;
  QComboBox* ShowModeBox() const { return m_showMode; }
  CBitmapSlider* VolumeSlider() const { return m_volume; }
  CSplitWndDlg* SplitPopup() const { return m_pSplit; }

  // Set: the alarm list under the grid is hidden.
  int m_bAlarmListHidden = 0;
  // The split selector, created at its first use.
  QWidget* m_pPopup = nullptr;
  int m_nPopupShow = 0;
  // TChildView::RelayoutPanes.
  std::function<void()> RelayoutPanes;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ApplyLayout();
  void PlaceAlarmCaption();
  void ToggleSplitPopup();
  void CloseSplitPopup();
  void OnRecord();
  void OnTalk();

  std::map<int, CPngButton*> m_buttons;
  QComboBox* m_showMode = nullptr;
  CBitmapSlider* m_volume = nullptr;
  CSplitWndDlg* m_pSplit = nullptr;
  RestUntilMoved* m_fullScreenRest = nullptr; // the full-screen button's look
  QImage m_background;
  int m_nSoundMode = 0;
  bool m_initialised = false;
};

// The bar of the running program, or null.
CShortcutsDlg* GetShortcutsDlg();
