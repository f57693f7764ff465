/*
 * Converts call texts between C strings and QString as UTF-8 and refuses those over the byte
 * limit.
 */
#include "adapters/SdkText.h"

#include <cstring>

bool FromSdkText(const char* text, QString* out) {
  if (!text)
    return false;
  // Looks one byte past the limit at most: 259 bytes pass, 260 are refused.
  const size_t length = ::strnlen(text, kMaxSdkText + 1);
  if (length > size_t(kMaxSdkText))
    return false;
  *out = QString::fromUtf8(text, qsizetype(length));
  return true;
}

bool ToSdkText(const QString& text, QByteArray* out) {
  *out = text.toUtf8();
  return out->size() <= kMaxSdkText;
}
