#pragma once
// Log rows that name a file by its path follow the file when a device's folders move (a rename):
// a row keeps naming the file where it lies, so the file's start and stop stay found.

#include <QHash>
#include <QString>

#include <map>
#include <vector>

// The moved files (their old path: their path now), found by their names.
class CLoggedFileMoves {
public:
  explicit CLoggedFileMoves(const std::map<QString, QString>& moved);
  bool IsEmpty() const { return byName_.isEmpty(); }
  // The detail with each moved file it names, whole or fitted behind an ellipsis, named where it
  // lies now and fitted again; the detail itself when it names none.
  QString Repointed(const QString& detail) const;

private:
  QHash<QString, std::vector<std::pair<QString, QString>>> byName_;
};

// Writes what the queue holds, then lets every log row that names a moved file name it where it
// lies now, in one transaction; the rows changed, or -1 when the database refused.
int RepointLoggedFiles(const std::map<QString, QString>& moved);
