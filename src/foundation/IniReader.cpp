/*
 * Reads and writes any section of one INI file, loading it through IniText on each call. Results
 * are held to fixed sizes: values to 2047 characters, name lists to one block.
 */
#include "foundation/IniReader.h"

#include "foundation/IniText.h"

namespace {

// The names that fit one block of 8,192 characters, each with its terminator.
BOOL fitBlock(QStringList& names) {
  // Starts at 1 for the terminator that closes the block. Names of 9 characters take 10 each, so
  // 819 fit (8191) and the 820th and all after it are dropped.
  qsizetype used = 1;
  for (qsizetype i = 0; i < names.size(); ++i) {
    used += names[i].size() + 1;
    if (used > 8192) {
      names.resize(i);
      break;
    }
  }
  return names.isEmpty() ? FALSE : TRUE;
}

} // namespace

QString CIniReader::GetString(const QString& section, const QString& key,
                              const QString& defaultValue) const {
  bool found = false;
  // found separates a key with an empty value, which returns "", from a missing one, which returns
  // the default. The cut applies to the default too.
  const QString value = IniText::Load(path_).Value(section, key, &found);
  return (found ? value : defaultValue).left(2047);
}

BOOL CIniReader::GetKeyNames(QStringList& names, const QString& section) const {
  names = IniText::Load(path_).KeyNames(section);
  return fitBlock(names);
}

BOOL CIniReader::GetSectionNames(QStringList& names) const {
  names = IniText::Load(path_).SectionNames();
  return fitBlock(names);
}

BOOL CIniReader::WriteString(const QString& section, const QString& key, const QString& value) {
  // Refused before the file is touched, and without a problem text.
  if (section.isEmpty() || key.isEmpty())
    return FALSE;
  IniText ini = IniText::Load(path_);
  ini.SetValue(section, key, value);
  writeProblem_.clear();
  return ini.Save(path_, &writeProblem_) ? TRUE : FALSE;
}
