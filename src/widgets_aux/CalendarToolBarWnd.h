#pragma once
// The navigation bar of the month calendar: previous year, previous month, today, next month and
// next year. Held down, an arrow repeats every 300 ms, after ten repeats every 100 ms.

#include "platform/TimerHost.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <array>

class CCalendarWnd;

class CCalendarToolBarWnd : public QWidget, public TimerHost {
  Q_OBJECT

public:
  explicit CCalendarToolBarWnd(CCalendarWnd* calendar);

  // Loads the arrow glyphs and measures the bar; false (with the trace) when the glyphs are
  // missing.
  bool Create();
  void SetColours(const QColor& light, const QColor& dark, const QColor& text);
  int BarHeight() const { return m_barHeight; }
  QRect ButtonRect(int i) const { return m_buttons[size_t(i)]; }
  int HotButton() const { return m_hot; }
  int PressedButton() const { return m_pressedButton; }
  bool AutoRepeating() const { return m_autoRepeat; }
  QString ToolTipText(int button) const;

  void OnTimer(UINT_PTR id) override;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  int buttonAt(QPoint p) const;
  void setHot(int button);

  QColor m_light, m_dark, m_text;
  QString m_todayLabel;
  QList<QImage> m_glyphs;
  int m_glyphWidth = 0;
  int m_glyphHeight = 0;
  CCalendarWnd* m_calendar;
  std::array<QRect, 5> m_buttons{};
  int m_hot = -1;
  int m_pressedButton = -1;
  int m_buttonSize = 0;
  int m_barHeight = 0;
  bool m_autoRepeat = false;
  int m_ticks = 0;
};
