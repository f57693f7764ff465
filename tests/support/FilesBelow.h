#pragma once
// The files below a folder whose names match a pattern, at any depth, sorted by path.

#include <QDirIterator>
#include <QStringList>

inline QStringList FilesBelow(const QString& folder, const QString& pattern) {
  QStringList files;
  QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << it.next();
  files.sort();
  return files;
}
