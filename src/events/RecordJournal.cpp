/*
 * Keeps a list of record files as one JSON array on disk and reads it back; the object itself
 * holds only the path. Each Save writes the complete list and adds nothing to the old one, so
 * callers pass every entry that is to remain. The keys and the date form in Save and Load have to
 * change together.
 */
#include "events/RecordJournal.h"

#include "foundation/DebugTrace.h"
#include "platform/Folders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

RecordJournal::RecordJournal() : path_(Folders::ProgramPath(QStringLiteral("OpenRecordFiles.json"))) {}

bool RecordJournal::Save(const std::vector<JournalFile>& files) const {
  QJsonArray list;
  for (const JournalFile& f : files)
    list.append(QJsonObject{{"file", f.file},
                            {"alarm", f.alarm},
                            {"device", f.device},
                            {"host", f.host},
                            {"port", f.port},
                            {"started", f.started.toUTC().toString(Qt::ISODate)}});
  QSaveFile out(path_);
  // The order matters: commit, which renames the temporary file onto the target, is reached only
  // after a successful open and write. On an earlier failure QSaveFile discards the temporary file
  // when it is destroyed.
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(QJsonDocument(list).toJson(QJsonDocument::Compact)) < 0 || !out.commit()) {
    DebugTrace(u"OpenRecordFiles not saved: %s\n", out.errorString());
    return false;
  }
  return true;
}

std::vector<JournalFile> RecordJournal::Load() const {
  std::vector<JournalFile> files;
  QFile in(path_);
  // A journal that cannot be opened, as when none was saved yet, gives an empty list without a
  // trace.
  if (!in.open(QIODevice::ReadOnly))
    return files;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    DebugTrace(u"OpenRecordFiles unreadable: %s\n", error.errorString());
    return files;
  }
  for (const QJsonValue& value : doc.array()) {
    const QJsonObject o = value.toObject();
    // A missing key gives an empty text, false or 0. The start comes back in UTC and in whole
    // seconds, so 12:00:00.750 is read as 12:00:00.
    JournalFile f{o["file"].toString(),
                  o["alarm"].toBool(),
                  o["device"].toString(),
                  o["host"].toString(),
                  o["port"].toInt(),
                  QDateTime::fromString(o["started"].toString(), Qt::ISODate)};
    // Only an entry without a file name is dropped; one with an unreadable start stays, with an
    // invalid date.
    if (!f.file.isEmpty())
      files.push_back(std::move(f));
  }
  return files;
}
