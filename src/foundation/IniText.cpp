/*
 * Holds an INI file as a list of lines without their ends, so an edit touches only the lines it
 * concerns. Load and Parse turn bytes into lines_ and note the encoding, line end and final line
 * end; Bytes puts the three back and Save writes the result. Look-ups and edits scan the lines
 * afresh through FindSection and SplitKeyLine, with no index to keep in step.
 */
#include "foundation/IniText.h"

#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"

#include <QFile>

namespace {

QString sectionName(const QString& line) {
  // Text after the closing bracket is ignored, and without one the name runs to the end of the
  // line: "[ Main ] x" and "[Main" both give "Main".
  const QString t = line.trimmed();
  if (!t.startsWith('['))
    return {};
  const qsizetype close = t.indexOf(']');
  return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

bool isSectionLine(const QString& line) { return line.trimmed().startsWith('['); }

QString unquoted(const QString& value) {
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

IniText IniText::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return Parse(file.readAll());
}

IniText IniText::Parse(const QByteArray& bytes) {
  IniText ini;
  QString text;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool little = bytes.startsWith("\xFF\xFE");
    ini.encoding_ = little ? Encoding::Utf16Le : Encoding::Utf16Be;
    text.reserve((bytes.size() - 2) / 2);
    // Steps over the two mark bytes and joins byte pairs; an odd last byte is dropped.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = uchar(bytes[little ? i : i + 1]), hi = uchar(bytes[little ? i + 1 : i]);
      text += QChar(char16_t(hi << 8 | lo));
    }
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    ini.encoding_ = Encoding::Utf8Bom;
    text = QString::fromUtf8(bytes.mid(3));
  } else {
    text = QString::fromUtf8(bytes);
  }
  // Splitting an empty text would give one empty line, so this return keeps lines_ empty, with the
  // default line end.
  if (text.isEmpty())
    return ini;
  // One "\r\n" anywhere settles the line end for the whole text, and a text without a line feed
  // gets "\r\n" too.
  ini.lineEnd_ = text.contains(QStringLiteral("\r\n")) || !text.contains('\n')
                     ? QStringLiteral("\r\n")
                     : QStringLiteral("\n");
  // The final line feed is remembered and taken off, or the split would add an empty last line.
  ini.endsWithLineEnd_ = text.endsWith('\n');
  if (ini.endsWithLineEnd_)
    text.chop(1);
  ini.lines_ = text.split('\n');
  // A line end is "\r\n" or "\n"; an unterminated last line keeps what it has.
  const qsizetype terminated = ini.lines_.size() - (ini.endsWithLineEnd_ ? 0 : 1);
  for (qsizetype i = 0; i < terminated; ++i)
    if (ini.lines_[i].endsWith('\r'))
      ini.lines_[i].chop(1);
  return ini;
}

bool IniText::SplitKeyLine(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
    return false;
  const qsizetype eq = t.indexOf('=');
  // Rejects a line without '=' and one that starts with it, which has no key.
  if (eq <= 0)
    return false;
  *key = t.left(eq).trimmed();
  *value = unquoted(t.mid(eq + 1).trimmed());
  return !key->isEmpty();
}

// Leaves *begin and *end unset when it returns false. The range stops at the next header of any
// name, so a second section of the same name is not merged in.
bool IniText::FindSection(const QString& section, int* begin, int* end) const {
  for (int i = 0; i < lines_.size(); ++i) {
    if (!isSectionLine(lines_[i]) || !sameName(sectionName(lines_[i]), section))
      continue;
    int j = i + 1;
    while (j < lines_.size() && !isSectionLine(lines_[j]))
      ++j;
    *begin = i;
    *end = j;
    return true;
  }
  return false;
}

// An empty result can mean an empty value or a missing key; only *found tells them apart.
QString IniText::Value(const QString& section, const QString& key, bool* found) const {
  int begin, end;
  if (found)
    *found = false;
  if (!FindSection(section, &begin, &end))
    return {};
  QString k, v;
  for (int i = begin + 1; i < end; ++i) {
    if (SplitKeyLine(lines_[i], &k, &v) && sameName(k, key)) {
      if (found)
        *found = true;
      return v;
    }
  }
  return {};
}

// A key that occurs twice is listed twice, although Value reads only the first.
QStringList IniText::KeyNames(const QString& section) const {
  QStringList names;
  int begin, end;
  if (!FindSection(section, &begin, &end))
    return names;
  QString k, v;
  for (int i = begin + 1; i < end; ++i)
    if (SplitKeyLine(lines_[i], &k, &v))
      names << k;
  return names;
}

QStringList IniText::SectionNames() const {
  QStringList names;
  for (const QString& line : lines_)
    if (isSectionLine(line))
      names << sectionName(line);
  return names;
}

// Replaces the first matching line as a whole, so its old spacing and quotes go; the value is
// written as given, without quoting.
void IniText::SetValue(const QString& section, const QString& key, const QString& value) {
  const QString line = key + '=' + value;
  int begin, end;
  if (!FindSection(section, &begin, &end)) {
    // Sets a new section off with a blank line unless the text is empty or already ends in one.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
      lines_ << QString();
    lines_ << '[' + section + ']' << line;
    return;
  }
  QString k, v;
  // Starting at the header puts the first key of an empty section right below it. Otherwise the
  // new line follows the last key, ahead of trailing blanks and comments: with the header at 4,
  // keys at 5 and 6 and a blank at 7, it goes in at 7.
  int lastKey = begin;
  for (int i = begin + 1; i < end; ++i) {
    if (!SplitKeyLine(lines_[i], &k, &v))
      continue;
    if (sameName(k, key)) {
      lines_[i] = line;
      return;
    }
    lastKey = i;
  }
  lines_.insert(lastKey + 1, line);
}

void IniText::DeleteSection(const QString& section) {
  int begin, end;
  // Takes the header and everything up to the next header, comments included.
  if (FindSection(section, &begin, &end))
    lines_.remove(begin, end - begin);
}

QByteArray IniText::Bytes() const {
  QString text = lines_.join(lineEnd_);
  if (endsWithLineEnd_ && !lines_.isEmpty())
    text += lineEnd_;
  switch (encoding_) {
  case Encoding::Utf8: return text.toUtf8();
  case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text.toUtf8();
  case Encoding::Utf16Le:
  case Encoding::Utf16Be: break;
  }
  const bool little = encoding_ == Encoding::Utf16Le;
  QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
  // Goes by UTF-16 units, so surrogate pairs pass through as they are. U+0416 becomes 16 04 in
  // little-endian order and 04 16 in big-endian.
  for (QChar c : text) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

// *error is written only on failure; after a success it keeps what the caller had in it.
bool IniText::Save(const QString& path, QString* error) const {
  QString why;
  if (WriteFileAtomically(path, Bytes(), &why))
    return true;
  const QString reason = WriteProblem(path, why);
  DebugTrace(u"%s was not written: %s\n", path, reason);
  if (error)
    *error = reason;
  return false;
}
