/*
 * Cuts one field out of a separated list and reads it as a decimal number. GetListInt and
 * GetParenListInt differ only in how they find the list; both pass the field to scanInt.
 */
#include "foundation/ListFields.h"

#include "foundation/WideNumber.h"

namespace {

BOOL scanInt(const QString& field, int* value) {
  if (!value)
    return FALSE;
  int digits = 0;
  // The field goes through the 259-character ANSI buffer first.
  const int v = WideToInt(QStringView(field).left(259), 10, &digits);
  *value = digits ? v : 0;
  // The digit count, not the value, decides success, so a field "0" is TRUE while an empty one is
  // FALSE.
  return digits ? TRUE : FALSE;
}

} // namespace

QString GetListField(QChar separator, int index, const QString& text) {
  if (index < 0)
    return {};
  qsizetype from = 0;
  // Each round moves from past one separator. For index 2 of "10,20,30,40" from goes 0, 3, 6, the
  // next comma is at 8, and the field is "30".
  for (int i = 0; i < index; ++i) {
    const qsizetype at = text.indexOf(separator, from);
    if (at < 0)
      return {};
    from = at + 1;
  }
  const qsizetype to = text.indexOf(separator, from);
  return text.mid(from, to < 0 ? -1 : to - from);
}

BOOL GetListInt(int index, int* value, const QString& list) {
  return scanInt(GetListField(',', index, list), value);
}

BOOL GetParenListInt(int* value, const QString& text, int index) {
  // Without a '(' the whole text serves as the list. For "red(1,2,3)" and index 1 the list is
  // "1,2,3" and the value 2.
  const qsizetype open = text.indexOf('(', 1);
  QString list = text.mid(open < 0 ? 0 : open + 1);
  const qsizetype close = list.indexOf(')');
  if (close >= 0)
    list.truncate(close);
  return scanInt(GetListField(',', index, list), value);
}
