#pragma once
// The title band of the month calendar: month and year over the weekday header. In multi-day
// mode a click on a weekday toggles every day of that weekday.

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <array>

class CCalendarWnd;

class CCalendarCaptionWnd : public QWidget {
  Q_OBJECT

public:
  explicit CCalendarCaptionWnd(CCalendarWnd* calendar);

  void SetDate(const QDate& date);
  void SetMultiSelect(bool multi);
  void SetFirstDayOfWeek(int day);
  // The weekday (0 Sunday) of header cell i.
  int WeekdayOfCell(int cell) const { return (m_firstDay + cell) % 7; }
  QRect CellRect(int cell) const { return m_cells[size_t(cell)]; }
  QString HeaderText(int cell) const { return m_headers.value(cell); }
  QString Title() const;
  int UpperBandHeight() const { return height() * 3 / 5; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  int cellAt(QPoint p) const;
  void setHot(int cell);

  bool m_multi = false;
  int m_firstDay = 1;
  CCalendarWnd* m_calendar;
  int m_hot = 0;     // 1..7, 0 none
  int m_pressed = 0; // 1..7, 0 none
  std::array<QRect, 7> m_cells{};
  QStringList m_headers;
  QStringList m_names;
  QDate m_date;
};
