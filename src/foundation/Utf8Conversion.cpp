#include "foundation/Utf8Conversion.h"

#include "foundation/DebugTrace.h"

QByteArray Utf8ToAnsi(const char* utf8) {
  return utf8 ? WideToAnsi(QString::fromUtf8(utf8)) : QByteArray();
}

void AnsiToUtf8(char* out, const char* ansi, int count) {
  if (!ansi || count <= 0)
    return;
  const QString wide = AnsiToWide(QByteArray(ansi));
  WideToAnsi(out, size_t(count), reinterpret_cast<const char16_t*>(wide.utf16()));
}
