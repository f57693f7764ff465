#pragma once
// The week grid of the time schedule editor: seven day rows of 96 quarter hours, green where the
// schedule is active. A press on a cell and a drag along its day set the span, or clear it when
// the press was on an active cell; the pointer over a cell tells the run of equal cells it lies in.

#include "events/ScheduleGrid.h"

#include <QStringList>
#include <QWidget>

class CScheduleWnd : public QWidget {
  Q_OBJECT

public:
  explicit CScheduleWnd(QWidget* parent = nullptr);

  // Geometry from the current size, day names, all cells cleared.
  void Init();
  // The schedule to show, or an empty week (null).
  void SetSchedule(const TIME_SCHEDULE* schedule);
  const TIME_SCHEDULE& GetSchedule() const { return m_schedule; }
  ScheduleGeometry Geometry() const { return ScheduleGeometry(width(), height()); }
  // The text the pointer's tooltip shows now; empty off the cells.
  const QString& TipText() const { return m_tip; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TIME_SCHEDULE m_schedule;
  QStringList m_dayNames;
  ScheduleDrag m_drag;
  bool m_dragging = false;
  QString m_tip;
};
