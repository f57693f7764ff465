#pragma once
// The device-management container (dialog 157) with its two groups of pages; for now an empty
// panel that remembers the page it shows.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

class TDeviceMngDlg : public QWidget {
public:
  static constexpr UINT IDD = 157;
  explicit TDeviceMngDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TDeviceMngDlg");
  }
  void ShowPage(int page) { m_nCurPage = page; }

  int m_nCurPage = 0;
  int m_nLastLowPage = 0;  // the last page among 0 and 1
  int m_nLastHighPage = 2; // the last page above 1
};
