#pragma once
// The LCD clock: the local time as six seven-segment digits with colon marks, the date below and
// a line with the program's own processor load, in blue on near black, refreshed twice a second
// by timer 1. Its digit and static members are kept as the original kept them, never shown: the
// clock draws everything itself.

#include "platform/WinTypes.h"
#include "widgets/LcdDigit.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>

class CTimeCtrl : public QWidget {
public:
  static constexpr UINT kTimerId = 1;
  static constexpr int kTimerMs = 500;

  explicit CTimeCtrl(QWidget* parent = nullptr);

  // Starts timer 1 once; later calls do nothing.
  void StartTimer();
  BOOL TimerStarted() const { return m_timerStarted; }
  void ShowDisabled();
  // Timer 1 repaints the whole clock; other timers do not.
  void OnTimer(UINT id);

  // Where the clock reads the time and the load; tests fix them.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  std::function<int()> CpuUsage;

  COLORREF BackgroundColour() const { return m_background; }
  COLORREF ForegroundColour() const { return m_foreground; }
  // The clock face as it paints it, at the given size.
  QImage Render(QSize size) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void DrawClock(QPainter* painter) const;
  void DrawDigit(QPainter* painter, int l, int t, int r, int b, int value, bool colon) const;

  CLcdDigit m_digit1, m_digit2;
  QLabel m_static1, m_static2, m_static3, m_static4;
  CLcdDigit m_digit3, m_digit4, m_digit5, m_digit6;
  COLORREF m_background = 0x141414;
  COLORREF m_foreground = 0xE6540E;
  BOOL m_timerStarted = FALSE;
  int m_half = 1;
  int m_thickness = 3;
  int m_margin = 8;
  QTimer m_timer;
};
