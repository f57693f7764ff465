#pragma once
// The record files that are open now, kept beside the database as they open and close, so that a
// run that ends without closing them (killed, crashed, the power gone) leaves what its ledger
// lacks: the next start writes their stop rows. Written whole and renamed into place, so a kill
// at any moment leaves the last list or the one before it.

#include <QDateTime>
#include <QString>

#include <vector>

struct JournalFile {
  QString file;
  bool alarm = false;
  QString device; // the device's name, host and port, as its stop row names them
  QString host;
  int port = 0;
  QDateTime started;
  friend bool operator==(const JournalFile&, const JournalFile&) = default;
};

class RecordJournal {
public:
  // The list in the program folder.
  RecordJournal();
  explicit RecordJournal(QString path) : path_(std::move(path)) {}

  // Replaces the list; false when it could not be written (the old one stays).
  bool Save(const std::vector<JournalFile>& files) const;
  // The list as saved last; empty when there is none or it cannot be read.
  std::vector<JournalFile> Load() const;

private:
  QString path_;
};
