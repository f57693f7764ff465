/*
 * Picks an order for two list cells from the column and the first text, and brings each kind down
 * to comparing integers or locale text. Addresses are packed into one number, and dates are
 * compared field by field.
 */
#include "widgets/ListCellCompare.h"

#include "foundation/LeadingNumber.h"

namespace {

// Comparing instead of subtracting avoids overflow, which 32-bit addresses would cause.
template <class T> int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }

bool AllDigits(const QString& text) {
  for (QChar c : text)
    if (!IsDigit(c))
      return false;
  return true;
}

// Checks the shape only, so "99/99/2024" passes as a date.
bool IsDate(const QString& text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/')
    return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsDigit(text[i]))
      return false;
  return true;
}

int Field(const QString& text, int from, int count) {
  return LeadingDecimal(QStringView(text).mid(from, count));
}

int CompareDates(const QString& a, const QString& b) {
  // "31/01/2024" comes before "01/02/2024": the years tie and month 1 is below 2, so the day is
  // not looked at.
  if (int c = Sign(Field(a, 6, 4), Field(b, 6, 4)))
    return c;
  if (int c = Sign(Field(a, 3, 2), Field(b, 3, 2)))
    return c;
  return Sign(Field(a, 0, 2), Field(b, 0, 2));
}

} // namespace

std::uint32_t ListCellIpNumber(const QString& text) {
  std::uint32_t number = 0;
  qsizetype at = 0;
  for (int part = 0; part < 4; ++part) {
    qsizetype end = part < 3 ? text.indexOf('.', at) : -1;
    if (end < 0)
      end = text.size();
    // Once the text has run out, at lies past its end and the part counts as 0, so "10.1" becomes
    // 0x0A010000.
    const int value = at <= text.size() ? LeadingDecimal(QStringView(text).mid(at, end - at)) : 0;
    // Keeps the low eight bits, so a part of 300 counts as 44 and can't spill into its neighbour.
    number = (number << 8) | (std::uint32_t(value) & 0xFFu);
    at = end + 1;
  }
  return number;
}

int CompareListCells(int column, const QString& a, const QString& b) {
  if (column == kIpAddressColumn)
    return Sign(ListCellIpNumber(a), ListCellIpNumber(b));
  if (AllDigits(a))
    return Sign(LeadingDecimal(a), LeadingDecimal(b));
  if (IsDate(a))
    return CompareDates(a, b);
  const int c = QString::localeAwareCompare(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
