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

// The text of an XML file's bytes: UTF-16 where the bytes start with its byte-order mark (its
// zero bytes would end UTF-8 text at once), else in the encoding the XML declaration names where
// this program knows it (ISO-8859-1, GB2312, ...), else UTF-8 as Utf8ToWide reads it. lossless
// (when given) tells whether every byte was decoded; where not, the text holds stand-ins.
QString DecodeXmlBytes(const QByteArray& bytes, bool* lossless = nullptr);
// The text with its XML declaration, if it names an encoding, naming UTF-8 instead: what a file
// written as UTF-8 must say.
QString DeclareUtf8(const QString& text);

// Encodes as UTF-8 without byte-order mark. A surrogate that is not part of a pair is written
// in its three-byte form, so that whatever Utf8ToWide produced is written back unchanged.
QByteArray WideToUtf8(QStringView text);

// Resolves the five standard entity references and numeric character references.
QString UnescapeText(QStringView text);
// Replaces '<', '&' and '>' (and with kXmlEscapeQuotes also both quote characters).
QString EscapeText(QStringView text, int flags = 0);
// The text as CDATA sections; a "]]>" inside is split over two sections.
QString EncodeCdata(QStringView text);
