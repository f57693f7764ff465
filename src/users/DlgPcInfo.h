#pragma once
// The PC information dialog (225): the LCD clock over its whole client area on black. No window of
// the program opens it.

#include "platform/WinTypes.h"

#include <QWidget>

class CTimeCtrl;

class CDlgPcInfo : public QWidget {
public:
  static constexpr UINT IDD = 225;
  static constexpr int IDC_CLOCK = 1045;

  explicit CDlgPcInfo(QWidget* parent = nullptr);

  BOOL OnInitDialog();
  CTimeCtrl* Clock() const { return m_clock; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  CTimeCtrl* m_clock = nullptr;
};
