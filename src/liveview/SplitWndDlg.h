#pragma once
// The split selector (dialog 1713): a small popup with six layout buttons (1, 4, 9, 16, 20 and
// 36 windows). A click posts WM_SET_SPLIT_MODE to the main window and checks the button, unless a
// view-group sequence runs. Every click is a choice: the popup's owner closes it on chosen().

#include "platform/WinTypes.h"

#include <QWidget>

#include <array>

class CPngButton;

class CSplitWndDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1713;
  static constexpr std::array<int, 6> kCounts = {1, 4, 9, 16, 20, 36};

  explicit CSplitWndDlg(QWidget* parent = nullptr);

  // The button of a window count, or null.
  CPngButton* Button(int count) const;
  void OnButton(int count);

signals:
  void chosen();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::array<CPngButton*, 6> m_buttons{};
};
