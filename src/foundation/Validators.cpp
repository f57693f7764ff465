/*
 * Checks typed text character by character or part by part and reports by result alone, without
 * changing or trimming the input.
 */
#include "foundation/Validators.h"

#include "foundation/LeadingNumber.h"

#include <QList>

namespace {
// Plain range tests, because QChar's own isDigit and isLetter would also accept digits and letters
// of other scripts.
bool isAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

BOOL IsAlphaNumeric(const QString& text) {
  for (const QChar c : text)
    if (!isAsciiDigit(c) && !isAsciiLetter(c))
      return FALSE;
  return TRUE;
}

const QString& IllegalNameChars() {
  static const QString chars = QStringLiteral("\\/:*?\"<>|@#^&()+\n~!{}$^+=,;'");
  return chars;
}

BOOL HasIllegalChars(const QString& name) {
  for (const QChar c : IllegalNameChars())
    if (name.contains(c))
      return TRUE;
  return FALSE;
}

int CheckIpAddress(const QString& ip) {
  if (ip == u"255.255.255.255")
    return -1;
  if (ip.count('.') != 3)
    return -2;
  // Tested after the dot count, so "1.2.3." gives -3 while "1.2.", with only two dots, has already
  // given -2.
  if (ip.endsWith('.'))
    return -3;
  for (const QStringView part : QStringView(ip).split(u'.')) {
    const int n = LeadingDecimal(part);
    if (n < 0 || n > 255)
      return -2;
  }
  return 0;
}

BOOL IsInteger(const char* text) {
  if (!text || !*text)
    return FALSE;
  if (*text == '-')
    ++text;
  for (; *text; ++text)
    if (*text < '0' || *text > '9')
      return FALSE;
  return TRUE;
}

BOOL IsDigits(const QString& text) {
  for (const QChar c : text)
    if (!isAsciiDigit(c))
      return FALSE;
  return TRUE;
}
