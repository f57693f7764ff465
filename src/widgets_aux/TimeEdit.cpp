#include "widgets_aux/TimeEdit.h"

#include "widgets_aux/CalendarDates.h"

#include <algorithm>

QString TimeEditLimit(int value) {
  return QStringLiteral("%1").arg(std::clamp(value, 0, 99), 2, 10, QChar('0'));
}

CTimeEdit::CTimeEdit(QWidget* parent) : CMaskEdit(parent) {
  SetMaskText(QStringLiteral("00:00"), QStringLiteral("__:__"));
  SetDateLimits(false);
}

void CTimeEdit::SetTime(const QDateTime& value) {
  const bool zero = !value.isValid() || value == CalendarZeroDate();
  SetText(zero ? QString() : value.time().toString(QStringLiteral("HH:mm")));
}

QDateTime CTimeEdit::GetTime() const {
  const QTime time = QTime::fromString(GetText().trimmed(), QStringLiteral("H:mm"));
  return time.isValid() ? QDateTime(CalendarZeroDate().date(), time) : QDateTime();
}
