/*
 * Converts between the bytes of an XML file and the text the document works on, and between plain
 * and escaped text. DecodeXmlBytes picks a decoder and falls back to the tolerant Utf8ToWide;
 * WideToUtf8 is the way back. DecodeXmlBytes and DeclareUtf8 look for the declared encoding with
 * one shared expression in the first 256 characters, so both judge a declaration alike.
 */
#include "foundation/XmlText.h"

#include "foundation/WideNumber.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// One character of the data at i; returns the bytes consumed, 0 when the data ends inside the
// sequence (it is then dropped). *value is '?' for an invalid sequence.
int decodeUtf8Char(const unsigned char* d, qsizetype size, qsizetype i, quint32* value) {
  const unsigned lead = d[i];
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  int more;
  quint32 v;
  // The lead byte tells how many bytes follow and supplies the top bits. For 0xC3 0xA9, one byte
  // follows and v starts as 3; then 3 << 6 | 0x29 gives 0xE9.
  if (!(lead & 0x20)) {
    more = 1;
    v = lead & 0x1F;
  } else if (!(lead & 0x10)) {
    more = 2;
    v = lead & 0x0F;
  } else if (!(lead & 0x08)) {
    more = 3;
    v = lead & 0x07;
  } else {
    *value = '?';
    return 1;
  }
  qsizetype j = i + 1;
  for (int n = 0; n < more; ++n, ++j) {
    if (j >= size)
      return 0;
    if (!(d[j] & 0x80)) {
      *value = '?';
      // The byte that broke the sequence is not consumed, so it is read again on its own: 0xE2
      // followed by 'A' gives '?' and then 'A'.
      return int(j - i);
    }
    v = v << 6 | (d[j] & 0x3F);
  }
  *value = v;
  return int(j - i);
}

void appendUtf8(QByteArray& out, quint32 v) {
  if (v < 0x80) {
    out += char(v);
  } else if (v < 0x800) {
    out += char(0xC0 | v >> 6);
    out += char(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    // Six bits go into each trailing byte: 0x20AC becomes E2 82 AC.
    out += char(0xE0 | v >> 12);
    out += char(0x80 | (v >> 6 & 0x3F));
    out += char(0x80 | (v & 0x3F));
  } else {
    out += char(0xF0 | (v >> 18 & 0x07));
    out += char(0x80 | (v >> 12 & 0x3F));
    out += char(0x80 | (v >> 6 & 0x3F));
    out += char(0x80 | (v & 0x3F));
  }
}

bool startsWithAt(QStringView text, qsizetype at, QStringView what) {
  return text.size() - at >= what.size() && text.mid(at, what.size()) == what;
}

bool isEntityStart(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' || c == '_' || c == ':' ||
         c >= 128;
}

bool isEntityChar(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.' || c >= 128;
}

// Length of a well-formed entity reference at text[at] ('&'), or 0.
qsizetype entityLength(QStringView text, qsizetype at) {
  // Only the form is tested, not whether the name is known: "&foo;" gives 5, while "& b" and "&a
  // b;" give 0.
  qsizetype i = at + 1;
  if (i >= text.size() || !isEntityStart(text[i].unicode()))
    return 0;
  for (++i; i < text.size(); ++i) {
    if (text[i] == ';')
      return i - at + 1;
    if (!isEntityChar(text[i].unicode()))
      return 0;
  }
  return 0;
}

} // namespace

QString Utf8ToWide(const char* data, qsizetype size) {
  const auto* d = reinterpret_cast<const unsigned char*>(data);
  QString out;
  out.reserve(size);
  for (qsizetype i = 0; i < size;) {
    quint32 v = 0;
    const int used = decodeUtf8Char(d, size, i, &v);
    if (used == 0 || v == 0)
      break;
    i += used;
    if (v >= 0x10000) {
      // Splits a character above 0xFFFF into a surrogate pair: 0x1F600 gives D83D and DE00. The
      // low half needs no subtraction, because 0x10000 has no bits in the lowest ten.
      out += QChar(char16_t(0xD800 | ((v - 0x10000) >> 10 & 0x3FF)));
      out += QChar(char16_t(0xDC00 | (v & 0x3FF)));
    } else {
      out += QChar(char16_t(v));
    }
  }
  return out;
}

QByteArray WideToUtf8(QStringView text) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Joins a pair back into one character and skips its second half. Without the join, each half
    // would be written as a separate three-byte sequence.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      appendUtf8(out, ((quint32(c) & 0x3FF) << 10 | (text[i + 1].unicode() & 0x3FF)) + 0x10000);
      ++i;
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

// Reads the text once and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
QString UnescapeText(QStringView text) {
  static const struct {
    QStringView name;
    char16_t c;
  } entities[] = {{u"lt;", '<'}, {u"amp;", '&'}, {u"gt;", '>'}, {u"apos;", '\''}, {u"quot;", '"'}};
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != '&') {
      out += c;
      continue;
    }
    bool done = false;
    for (const auto& e : entities) {
      if (startsWithAt(text, i + 1, e.name)) {
        out += QChar(e.c);
        // The names leave out the '&' but include the ';', so this stops on the ';' and the loop's
        // own step passes it.
        i += e.name.size();
        done = true;
        break;
      }
    }
    // A '&' that starts neither a listed name nor a '#' reference is copied as it is.
    if (done || i + 1 >= text.size() || text[i + 1] != '#') {
      if (!done)
        out += c;
      continue;
    }
    qsizetype from = i + 2;
    int base = 10;
    if (from < text.size() && text[from] == 'x') {
      base = 16;
      ++from;
    }
    // At most 7 characters between the '#' (or 'x') and the ';'.
    qsizetype semicolon = -1;
    for (qsizetype j = from; j < text.size() && j <= from + 7; ++j) {
      if (text[j] == ';') {
        semicolon = j;
        break;
      }
    }
    const long long value =
        semicolon < 0 ? 0 : WideToLongLong(text.mid(from, semicolon - from), base);
    // Zero, which a missing ';' also gives, means no usable number. The '&' is kept and the
    // characters after it are copied as ordinary text. For "&#65;" and "&#x41;" the value is 65,
    // an 'A'.
    if (value == 0) {
      out += c;
      continue;
    }
    out += QChar(char16_t(value & 0xFFFF));
    i = semicolon;
  }
  return out;
}

QString EscapeText(QStringView text, int flags) {
  QString out;
  out.reserve(text.size() + text.size() / 10 + 7);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    switch (c) {
    case '<': out += u"&lt;"; break;
    case '>': out += u"&gt;"; break;
    case '&':
      // With the flag set, "a&lt;b & c" becomes "a&lt;b &amp; c": the reference is copied whole
      // and only the bare '&' is escaped.
      if (flags & kXmlEscapeKeepEntities) {
        if (const qsizetype n = entityLength(text, i)) {
          out += text.mid(i, n);
          // One less than the length, because the loop adds the last step.
          i += n - 1;
          break;
        }
      }
      out += u"&amp;";
      break;
    case '\'':
      out += (flags & kXmlEscapeQuotes) ? QStringView(u"&apos;") : QStringView(u"'");
      break;
    case '"':
      out += (flags & kXmlEscapeQuotes) ? QStringView(u"&quot;") : QStringView(u"\"");
      break;
    default: out += QChar(c);
    }
  }
  return out;
}

QString EncodeCdata(QStringView text) {
  QString inner = text.toString();
  // A section ends at its first "]]>", so the sequence is cut in two: for "a]]>b" the first
  // section holds "a]]" and the second ">b".
  inner.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
  return QStringLiteral("<![CDATA[") + inner + QStringLiteral("]]>");
}

namespace {

// The encoding attribute of the XML declaration (in the first bytes, ASCII in every 8-bit
// encoding), with the range of its value in the text.
const QRegularExpression& DeclaredEncoding() {
  // Group 2 is the bare encoding name, and \1 demands the same quote at both ends. Since no '>'
  // may come before the attribute, the match cannot reach into later elements.
  static const QRegularExpression declared(
      QStringLiteral(R"(^\s*<\?xml[^>]*?\sencoding\s*=\s*(["'])([A-Za-z0-9._:\-]+)\1)"));
  return declared;
}

bool IsUtf8Name(QStringView name) {
  return name.compare(u"utf-8", Qt::CaseInsensitive) == 0 ||
         name.compare(u"utf8", Qt::CaseInsensitive) == 0;
}

QString DecodeUpToNul(QStringDecoder& decode, const QByteArray& bytes, bool* lossless) {
  // The decoder runs when its result is converted to QString, so hasError has an answer only after
  // this line.
  const QString text = decode(bytes);
  if (lossless)
    *lossless = !decode.hasError();
  const qsizetype end = text.indexOf(QChar(0));
  return end < 0 ? text : text.left(end);
}

} // namespace

QString DecodeXmlBytes(const QByteArray& bytes, bool* lossless) {
  const bool little = bytes.startsWith("\xFF\xFE"), big = bytes.startsWith("\xFE\xFF");
  if (little || big) {
    QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                          QStringConverter::Flag::Default);
    return DecodeUpToNul(decode, bytes.mid(2), lossless);
  }
  // Latin-1 turns each byte into one character without failing, so the declaration can be read
  // before the encoding is known.
  const QString head = QString::fromLatin1(bytes.left(256));
  const QString name = DeclaredEncoding().match(head).captured(2);
  if (!name.isEmpty() && !IsUtf8Name(name)) {
    QStringDecoder decode(name.toLatin1().constData(), QStringConverter::Flag::Default);
    // A name this decoder does not know falls through to UTF-8 instead of failing the load.
    if (decode.isValid())
      return DecodeUpToNul(decode, bytes, lossless);
  }
  if (lossless) {
    // Utf8ToWide stops at a zero byte, so only the bytes before it are checked here. The strict
    // decoder serves the check alone; the returned text comes from Utf8ToWide.
    const qsizetype end = bytes.indexOf('\0');
    QStringDecoder check(QStringConverter::Utf8, QStringConverter::Flag::Default);
    const QString decoded = check(end < 0 ? bytes : bytes.left(end)); // decodes when taken
    *lossless = !check.hasError();
  }
  return Utf8ToWide(bytes);
}

QString DeclareUtf8(const QString& text) {
  const QRegularExpressionMatch declared = DeclaredEncoding().match(text.left(256));
  if (!declared.hasMatch() || IsUtf8Name(declared.captured(2)))
    return text;
  QString out = text;
  // Only the name between the quotes is replaced; the rest of the declaration and text stays.
  return out.replace(declared.capturedStart(2), declared.capturedLength(2),
                     QStringLiteral("UTF-8"));
}
