/*
 * Converts between QString and the bytes of a language's code page, choosing the converter by
 * language index and falling back when Qt offers none of that name.
 */
#include "foundation/LanguageCodePage.h"

#include <QStringConverter>

namespace {

const char* CodePageName(int languageIndex) {
  switch (languageIndex) {
  case 0: return "GBK";
  case 3: return "windows-1251";
  // Covers indexes 1 and 2 as well as any unknown one.
  default: return "windows-1252";
  }
}

} // namespace

QByteArray ToLanguageCodePage(const QString& text, int languageIndex) {
  QStringEncoder encoder(CodePageName(languageIndex));
  if (!encoder.isValid())
    return text.toUtf8();
  QByteArray bytes = encoder(text);
  bytes.replace('\x1a', '?'); // the converter's mark for a character it cannot write
  return bytes;
}

// UTF-8 is tried first because its strict byte patterns seldom fit code page text by chance. The
// Latin-1 fallback maps every byte to a character, so it cannot fail.
QString FromPeerText(QByteArrayView bytes, int languageIndex) {
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError())
    return text;
  QStringDecoder decoder(CodePageName(languageIndex));
  return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}
