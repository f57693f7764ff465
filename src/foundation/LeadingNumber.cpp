/*
 * Parses blanks, a sign and digits in one pass, collecting in a wider type and clamping at the
 * end.
 */
#include "foundation/LeadingNumber.h"

#include <algorithm>
#include <climits>

int LeadingDecimal(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  long long value = 0;
  // Digits past INT_MAX are skipped, so value cannot overflow: "-99999999999" stops growing at
  // 9999999999, is negated and clamps to INT_MIN.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value <= INT_MAX)
      value = value * 10 + (text[i].unicode() - '0');
  if (negative)
    value = -value;
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
