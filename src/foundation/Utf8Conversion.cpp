/*
 * Converts byte texts between UTF-8 and other code pages, with a UTF-16 QString as the middle step
 * of each conversion.
 */
#include "foundation/Utf8Conversion.h"

#include "foundation/DebugTrace.h"

#include <QStringEncoder>

#include <cstring>

QByteArray Utf8ToAnsi(const char* utf8) {
  return utf8 ? WideToAnsi(QString::fromUtf8(utf8)) : QByteArray();
}

void AnsiToUtf8(char* out, const char* ansi, int count) {
  if (!ansi || count <= 0)
    return;
  const QString wide = AnsiToWide(QByteArray(ansi));
  WideToAnsi(out, size_t(count), reinterpret_cast<const char16_t*>(wide.utf16()));
}

char* WideToCodePage(char* out, const char16_t* text, int outSize, int codePage) {
  if (!out || !text || outSize <= 0)
    return nullptr;
  // Written before any conversion, so that the failure returns below leave a terminated text in
  // out.
  out[0] = '\0';
  const QString wide = QString::fromUtf16(text);
  QByteArray bytes;
  if (codePage == 0 || codePage == 65001) {
    bytes = wide.toUtf8();
  } else {
    const QByteArray name =
        codePage == 936 ? QByteArray("GBK") : "windows-" + QByteArray::number(codePage);
    QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
      return nullptr;
    bytes = encoder.encode(wide);
    if (encoder.hasError())
      return nullptr;
  }
  // The NUL counts too: 4 bytes of text need an outSize of 5. The copy can take size() + 1 bytes
  // because QByteArray keeps a NUL behind its data.
  if (bytes.size() + 1 > outSize)
    return nullptr;
  std::memcpy(out, bytes.constData(), size_t(bytes.size()) + 1);
  return out;
}
