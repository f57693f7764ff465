#pragma once
// A Windows-style INI file as the profile functions read and write it: sections in brackets,
// "key=value" lines, ';' comment lines. Section and key names compare without regard to case,
// the first match wins, keys and values are trimmed and one pair of surrounding quotes is
// taken off a value. A missing file reads as an empty one.
//
// The text is UTF-8 (a UTF-8 byte-order mark is kept) or, after a UTF-16 byte-order mark,
// UTF-16; writing keeps the encoding, the line ends and every line it does not change, and
// replaces the file atomically.

#include <QString>
#include <QStringList>

class IniText {
public:
  static IniText Load(const QString& path);
  static IniText Parse(const QByteArray& bytes);

  QString Value(const QString& section, const QString& key, bool* found = nullptr) const;
  QStringList KeyNames(const QString& section) const;
  QStringList SectionNames() const;

  void SetValue(const QString& section, const QString& key, const QString& value);
  void DeleteSection(const QString& section);
  // False with the reason in the operator's words in *error (when given), also traced.
  bool Save(const QString& path, QString* error = nullptr) const;
  QByteArray Bytes() const;

private:
  enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

  // The line range [begin, end) of the first section of that name, begin at its header.
  bool FindSection(const QString& section, int* begin, int* end) const;
  static bool SplitKeyLine(const QString& line, QString* key, QString* value);

  QStringList lines_;
  Encoding encoding_ = Encoding::Utf8;
  QString lineEnd_ = QStringLiteral("\r\n");
  bool endsWithLineEnd_ = true;
};
