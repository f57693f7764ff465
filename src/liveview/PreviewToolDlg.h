#pragma once
// The preview tool bar of the device-management pages (dialog 322); for now an empty panel that
// remembers which page's buttons it would show.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

class TPreviewToolDlg : public QWidget {
public:
  static constexpr UINT IDD = 322;
  explicit TPreviewToolDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TPreviewToolDlg", SkinPalette::Caption);
  }
  void ShowPage(int page) { m_nPage = page; }
  int Page() const { return m_nPage; }

private:
  int m_nPage = 0;
};
