/*
 * Sets up a masked edit for dates and converts between its text and a QDateTime. The time of day
 * is lost on the way: GetDate returns midnight.
 */
#include "widgets_aux/DateEdit.h"

#include "widgets_aux/CalendarDates.h"

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");
} // namespace

CDateEdit::CDateEdit(QWidget* parent) : CMaskEdit(parent) {
  SetMaskText(QStringLiteral("00/00/0000"), QStringLiteral("__/__/____"));
  SetDateLimits(true);
}

void CDateEdit::SetDate(const QDateTime& value) {
  const bool zero = !value.isValid() || value == CalendarZeroDate();
  SetText(zero ? QString() : value.date().toString(kFormat));
}

// Read as it is shown, day first, whatever the locale's own order.
QDateTime CDateEdit::GetDate() const {
  // Single d and M accept one or two digits, so "5/3/2024" and "05/03/2024" both give 5 March.
  const QDate date = QDate::fromString(GetText().trimmed(), QStringLiteral("d/M/yyyy"));
  return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

void DDX_DateEdit(bool saveAndValidate, CDateEdit* edit, QDateTime& value) {
  if (!edit)
    return;
  if (saveAndValidate)
    value = edit->GetDate();
  else
    edit->SetDate(value);
}
