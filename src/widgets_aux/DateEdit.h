#pragma once
// A masked edit for a day/month/year date ("00/00/0000"): the day's first digit 0..3, the month's
// 0..1, and the second digits within 31 and 12.

#include "widgets_aux/MaskEdit.h"

#include <QDateTime>

class CDateEdit : public CMaskEdit {
  Q_OBJECT

public:
  explicit CDateEdit(QWidget* parent = nullptr);

  // Empty for the zero date (or a null value), else "dd/mm/yyyy".
  void SetDate(const QDateTime& value);
  // Invalid when the text is no day/month/year date.
  QDateTime GetDate() const;
};

// Dialog data exchange of a date edit: saving stores its date in the value, else it shows it.
void DDX_DateEdit(bool saveAndValidate, CDateEdit* edit, QDateTime& value);
