/*
 * Reads and writes the values of one section, using IniText for the file itself. The object holds
 * only the section, the path and a valid flag; file contents are not kept. A write loads the text,
 * changes it in memory and saves it, leaving the reason for a failure in writeProblem_.
 */
#include "foundation/IniFile.h"

#include "foundation/IniText.h"
#include "foundation/WideNumber.h"
#include "platform/Folders.h"
#include "platform/Format.h"

CIniFile::CIniFile()
    : section_("SysInfo"), path_(Folders::ProgramPath("checkback.ini")), valid_(true) {}

// The result of Init is dropped here, so callers learn of an empty argument from IsValid().
CIniFile::CIniFile(const QString& section, const QString& path) { Init(section, path); }

BOOL CIniFile::Init(const QString& section, const QString& path) {
  // Clearing comes first, so a refused Init also drops the previous section and path.
  Clear();
  if (section.isEmpty() || path.isEmpty())
    return FALSE;
  section_ = section.left(kIniValueMax);
  path_ = path;
  valid_ = true;
  return TRUE;
}

void CIniFile::Clear() {
  section_.clear();
  path_.clear();
  valid_ = false;
}

QString CIniFile::GetString(const QString& key) const {
  if (path_.isEmpty())
    return {};
  return IniText::Load(path_).Value(section_, key).left(kIniValueMax);
}

BOOL CIniFile::ReadString(const QString& key, QString& value) const {
  if (!valid_)
    return FALSE;
  // value is overwritten even when the answer is FALSE for a missing key; only an invalid object
  // leaves it alone.
  value = GetString(key);
  return value.isEmpty() ? FALSE : TRUE;
}

BOOL CIniFile::GetFontSize(int& size) const {
  QString text;
  // size keeps its old value when the key is missing or empty, so a caller can preset a default.
  if (!ReadString("FONTSIZE", text))
    return FALSE;
  size = WideToInt(text);
  return TRUE;
}

BOOL CIniFile::WriteString(const QString& key, const QString& value) {
  if (!valid_ || key.isEmpty())
    return FALSE;
  IniText ini = IniText::Load(path_);
  ini.SetValue(section_, key, value);
  // Reached only past the checks above: a call refused there leaves the text of an earlier failure
  // standing.
  writeProblem_.clear();
  return ini.Save(path_, &writeProblem_) ? TRUE : FALSE;
}

BOOL CIniFile::WriteInt(const QString& key, int value) {
  return WriteString(key, FormatText(u"%d", value));
}

BOOL CIniFile::HasValue(const QString& key) const {
  // A key that is present with an empty value counts as having none.
  return GetString(key).isEmpty() ? FALSE : TRUE;
}

BOOL CIniFile::SetSection(const QString& name) {
  if (name.isEmpty())
    return FALSE;
  // Cut to the same length as in Init. The valid flag is not touched, so this does not make a
  // cleared object usable for writing.
  section_ = name.left(kIniValueMax);
  return TRUE;
}

BOOL CIniFile::DeleteSection() {
  if (!valid_)
    return FALSE;
  IniText ini = IniText::Load(path_);
  ini.DeleteSection(section_);
  writeProblem_.clear();
  return ini.Save(path_, &writeProblem_) ? TRUE : FALSE;
}

BOOL CIniFile::GetKeyNames(QStringList& names) const {
  names = IniText::Load(path_).KeyNames(section_);
  return names.isEmpty() ? FALSE : TRUE;
}
