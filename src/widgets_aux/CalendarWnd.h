#pragma once
// A month calendar: the days of one month under a title band with the weekday header, and a
// navigation bar along the bottom. It works as a date picker (one current date) or as a
// multi-day selector (click, Ctrl-click, Shift-click, Shift-drag, or a weekday in the header),
// keeps to lower and upper date bounds, shows today, bold and marked days, and posts
// WM_CALENDAR_DATE_CHANGED to its parent whenever the current date changes.

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>

class CCalendarCaptionWnd;
class CCalendarToolBarWnd;

inline constexpr UINT WM_CALENDAR_DATE_CHANGED = 1924; // wParam the control id, lParam 0
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;

class CCalendarWnd : public QWidget {
  Q_OBJECT

public:
  CCalendarWnd();
  ~CCalendarWnd() override;

  BOOL Create(DWORD style, int x, int y, QWidget* parent);
  void SetDlgCtrlID(int id) { m_id = id; }

  BOOL SetDate(const QDateTime& date);
  const QDateTime& GetDate() const { return m_current; }
  void SetRange(const QDateTime& lower, const QDateTime& upper);
  void SetMultiSelect(BOOL multi);
  BOOL SetDayBold(int day, BOOL bold);
  void ClearBoldDays();
  void MarkDay(int index, BOOL mark);
  void ClearMarks();
  void SelectDay(int day);
  void UnselectDay(int day);
  void ClearSelection();
  bool IsDaySelected(int day) const;
  int DayFromPoint(QPoint point) const;
  bool IsDateInRange(const QDateTime& date) const;
  // TRUE when the date moved; FALSE when it stayed (the beep).
  BOOL Navigate(int button);
  void ToggleWeekday(int weekday, bool ctrl);

  // What a window using the calendar as a selector reads back.
  QList<int> SelectedDays() const { return m_selected; }
  QList<int> BoldDays() const { return m_bold; }
  bool IsDayMarked(int day) const { return day >= 1 && day <= 31 && m_marks[size_t(day - 1)]; }
  QDateTime LowerBound() const { return m_lower; }
  QDateTime UpperBound() const { return m_upper; }
  BOOL IsMultiSelect() const { return m_multi; }
  int FirstDayOfWeek() const { return m_firstDay; }
  QRect DayRect(int day) const;
  QRect DaysArea() const { return m_daysArea; }
  int HotDay() const { return m_hot; }
  int PressedDay() const { return m_pressed; }
  bool IsPopup() const { return m_popup; }
  CCalendarCaptionWnd* Caption() const { return m_caption.get(); }
  CCalendarToolBarWnd* ToolBar() const { return m_toolbar.get(); }
  const QFont& BoldFont() const { return m_boldFont; }
  QColor LightEdge() const { return m_lightEdge; }
  QColor DarkEdge() const { return m_darkEdge; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void layoutDays();
  void repaintDay(int day, int grow = 3);
  void notifyParent();
  void setHot(int day);
  void dragTo(int day);
  void paintDay(QPainter& p, int day, const QRect& clip, const QDate& today);

  QColor m_background, m_lightEdge, m_darkEdge, m_text, m_selBack, m_selText, m_todayBack,
      m_todayText, m_markText;
  QFont m_dayFont;
  std::array<bool, 31> m_marks{};
  std::unique_ptr<CCalendarToolBarWnd> m_toolbar;
  std::unique_ptr<CCalendarCaptionWnd> m_caption;
  bool m_popup = false;
  QDateTime m_current;
  int m_hot = 0;
  int m_pressed = 0;
  int m_captionHeight = 0;
  std::array<QRect, 31> m_cells{};
  int m_daysInMonth = 0;
  int m_firstDay = 1;
  QDateTime m_lower, m_upper;
  BOOL m_multi = FALSE;
  QList<int> m_selected;
  QList<int> m_bold;
  int m_anchor = -1;
  int m_end = -1;
  QFont m_boldFont;
  QRect m_daysArea;
  int m_id = 0;
  HWND m_notify;
  bool m_created = false;
};
