#pragma once
// A masked edit for an hour:minute time ("00:00"), hours up to 47 and minutes up to 59 unless
// other limits are set.

#include "widgets_aux/MaskEdit.h"

#include <QDateTime>

// A limit as the two digits the mask checks: cut to 0..99, a single digit led by '0'.
QString TimeEditLimit(int value);

class CTimeEdit : public CMaskEdit {
  Q_OBJECT

public:
  explicit CTimeEdit(QWidget* parent = nullptr);

  // Empty for the zero date (or a null value), else "hh:mm".
  void SetTime(const QDateTime& value);
  // The time on the zero date; invalid when the text is no time of day.
  QDateTime GetTime() const;
  void SetMaxHours(int hours) { rules_.hourLimit = TimeEditLimit(hours); }
  void SetMaxMinutes(int minutes) { rules_.minuteLimit = TimeEditLimit(minutes); }
};
