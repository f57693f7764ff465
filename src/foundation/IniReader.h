#pragma once
// CIniReader: any section and key of one INI file, as the skin dialog reads its lists.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

class CIniReader {
public:
  explicit CIniReader(const QString& path) : path_(path) {}

  // The value (at most 2,047 characters), or defaultValue when the key is missing.
  QString GetString(const QString& section, const QString& key, const QString& defaultValue) const;
  // The key names of the section in file order, as far as they fill 8,192 characters.
  BOOL GetKeyNames(QStringList& names, const QString& section) const;
  BOOL GetSectionNames(QStringList& names) const;
  BOOL WriteString(const QString& section, const QString& key, const QString& value);
  // Why the last write failed, in the operator's words; empty after one that worked.
  const QString& WriteProblemText() const { return writeProblem_; }

private:
  QString path_;
  QString writeProblem_;
};
