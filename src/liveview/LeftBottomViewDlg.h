#pragma once
// The lower tab panel of the right view (dialog 1695): PTZ, presets, cruise and colour pages. For
// now an empty panel with the folded flag the right view reads.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

class CLeftBottomViewDlg : public QWidget {
public:
  static constexpr UINT IDD = 1695;
  explicit CLeftBottomViewDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "CLeftBottomViewDlg");
  }
  int m_bFolded = 0;
};
