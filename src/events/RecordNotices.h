#pragma once
// Which failures of a recording the operator hears of. The schedule, the retries and the cuts ask
// again and again while a cause lasts; each cause is told once in its scope (a folder or disk, a
// device) and told again only when another cause took its place or a recording began in it.

#include <QString>
#include <QStringList>

#include <map>

class RecordNotices {
public:
  // Whether a failure of cause within scope is told now; it counts as told.
  bool Tell(const QString& scope, const QString& cause);
  // A recording began in file of the device: the scopes it lies in tell their next failure. The
  // scopes whose told cause ended.
  QStringList Began(const QString& file, const QString& deviceGuid);
  void Clear() { told_.clear(); }

private:
  std::map<QString, QString> told_; // scope: the cause told last
};

// Traces the cause of the notice shown next, in its scope: one text may tell several causes, and
// the trace tells them apart.
void TraceNoticeCause(const QString& scope, const QString& cause);

// The folder on the way to file that keeps it from being written: the first one from the disk
// down that is no folder or cannot be written; empty when every folder there is or can be made.
QString UnwritableFolderOf(const QString& file, const QString& disk);
