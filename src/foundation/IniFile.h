#pragma once
// CIniFile: one section of one INI file, as the panels read their layout files.
//
// Values come back by value (no buffer shared between objects or threads). Every read opens
// the file afresh, so a changed file is seen at once.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

inline constexpr int kIniValueMax = 259; // characters a value is cut to

class CIniFile {
public:
  // The program folder's "checkback.ini", section "SysInfo".
  CIniFile();
  CIniFile(const QString& section, const QString& path);
  virtual ~CIniFile() = default;

  // FALSE, leaving the object invalid, when either is empty. The section is cut to 259
  // characters; the path is kept whole.
  BOOL Init(const QString& section, const QString& path);
  void Clear();
  bool IsValid() const { return valid_; }
  const QString& Section() const { return section_; }
  const QString& Path() const { return path_; }

  // The key's value in the section, "" when missing; does not look at the valid flag.
  QString GetString(const QString& key) const;
  // FALSE when the object is invalid or the value is missing or empty.
  BOOL ReadString(const QString& key, QString& value) const;
  // The key "FONTSIZE" as a decimal number.
  BOOL GetFontSize(int& size) const;

  BOOL WriteString(const QString& key, const QString& value);
  BOOL WriteInt(const QString& key, int value);
  BOOL HasValue(const QString& key) const;
  BOOL SetSection(const QString& name);
  BOOL DeleteSection();
  BOOL GetKeyNames(QStringList& names) const;
  // Why the last write failed, in the operator's words; empty after one that worked.
  const QString& WriteProblemText() const { return writeProblem_; }

private:
  QString writeProblem_;
  QString section_;
  QString path_;
  bool valid_ = false;
};
