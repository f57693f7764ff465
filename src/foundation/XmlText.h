#pragma once
// The text conversions of the XML document: lenient UTF-8 decoding, UTF-8 encoding, and the
// escaping and unescaping of element texts and attribute values.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Escaping flags (the same values as the document's adding flags).
inline constexpr int kXmlEscapeKeepEntities = 8; // an '&' that starts an entity reference stays
inline constexpr int kXmlEscapeQuotes = 0x100;   // quote characters are escaped too

// Decodes UTF-8 without failing: an invalid sequence gives one '?', a decoded 0 ends the text,
// a sequence cut off by the end of the data is dropped. No byte-order mark is looked for.
QString Utf8ToWide(const char* data, qsizetype size);
inline QString Utf8ToWide(const QByteArray& bytes) {
  return Utf8ToWide(bytes.constData(), bytes.size());
}

// The text of an XML file's bytes: UTF-8 as Utf8ToWide reads it, so that a file in another 8-bit
// encoding keeps all it can, or UTF-16 where the bytes start with its byte-order mark (its zero
// bytes would end UTF-8 text at once).
QString DecodeXmlBytes(const QByteArray& bytes);

// Encodes as UTF-8 without byte-order mark. A surrogate that is not part of a pair is written
// in its three-byte form, so that whatever Utf8ToWide produced is written back unchanged.
QByteArray WideToUtf8(QStringView text);

// Resolves the five standard entity references and numeric character references.
QString UnescapeText(QStringView text);
// Replaces '<', '&' and '>' (and with kXmlEscapeQuotes also both quote characters).
QString EscapeText(QStringView text, int flags = 0);
// The text as CDATA sections; a "]]>" inside is split over two sections.
QString EncodeCdata(QStringView text);
