/*
 * Reads a leading number from UTF-16 text into 64 bits; the int form calls the 64-bit one and then
 * clamps.
 */
#include "foundation/WideNumber.h"

#include <climits>

namespace {
int digitValue(char16_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}

bool isBlank(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

long long WideToLongLong(QStringView text, int base, int* digits) {
  qsizetype i = 0;
  while (i < text.size() && isBlank(text[i].unicode()))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0xZ" gives 0 with
  // one digit read, the '0'.
  if (base == 16 && i + 1 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      digitValue(i + 2 < text.size() ? text[i + 2].unicode() : 0) < 16)
    i += 2;
  long long value = 0;
  int count = 0;
  for (; i < text.size(); ++i) {
    const int d = digitValue(text[i].unicode());
    if (d >= base)
      break;
    // Beyond this bound further digits are counted but not added, so bases up to 36 cannot
    // overflow. The value is by then far outside the int range, and WideToInt still clamps it.
    if (value <= LLONG_MAX / 64)
      value = value * base + d;
    ++count;
  }
  if (digits)
    *digits = count;
  return negative ? -value : value;
}

int WideToInt(QStringView text, int base, int* digits) {
  const long long v = WideToLongLong(text, base, digits);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}
