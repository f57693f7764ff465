#pragma once
// The shortcut bar under the video grid (dialog 1696); for now an empty panel with the flags the
// main screen's layout reads: whether the alarm list is hidden and the shown state of its pop-up.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

class CShortcutsDlg : public QWidget {
public:
  static constexpr UINT IDD = 1696;
  explicit CShortcutsDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "CShortcutsDlg", SkinPalette::WindowDeep);
  }
  // 1 switches the selected window's sound on, 0 off.
  void ApplySoundToSelectedWindow(int on) { m_nSound = on; }
  int SelectedWindowSound() const { return m_nSound; }

  int m_bAlarmListHidden = 0;
  // The pop-up window of the bar; none exists yet.
  QWidget* m_pPopup = nullptr;
  int m_nPopupShow = 0;

private:
  int m_nSound = 0;
};
