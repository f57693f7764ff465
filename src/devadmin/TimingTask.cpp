/*
 * Reads and writes the IR-cut task's attributes in an existing XML file, and holds the callbacks
 * through which the task's owner is reached. Loading and saving share OpenIrcutElement, which
 * leaves the document positioned on the "ircut" element, so the attribute calls after it need no
 * search. The owner is one process-wide object without a lock.
 */
#include "devadmin/TimingTask.h"

#include "foundation/XmlDocument.h"

namespace {

TIMING_TASK_OWNER& Owner() {
  static TIMING_TASK_OWNER owner;
  return owner;
}

// *hasRoot tells a missing file or root from a missing element: both return false, but the load
// answers 0 for the first and 1 for the second.
bool OpenIrcutElement(CXmlDocument& doc, const QString& path, bool* hasRoot) {
  *hasRoot = doc.LoadFile(path) && doc.FindElement(QStringLiteral("TimingTask"));
  if (!*hasRoot)
    return false;
  doc.EnterElement();
  return doc.FindElement(QStringLiteral("ircut"));
}

// Text that does not fit gives an invalid QTime, which the callers test; "7:5" gives 07:05.
QTime DayTime(const QString& text) { return QTime::fromString(text.trimmed(), QStringLiteral("H:m")); }

} // namespace

int LoadTimingTaskFile(const QString& path, IrcutTask* task) {
  CXmlDocument doc;
  bool hasRoot = false;
  if (!OpenIrcutElement(doc, path, &hasRoot))
    return hasRoot ? 1 : 0;
  const QTime start = DayTime(doc.GetAttribute(QStringLiteral("starttime")));
  const QTime stop = DayTime(doc.GetAttribute(QStringLiteral("stoptime")));
  // One unreadable time leaves the whole task as it was, the enable flag included, yet the result
  // is still 1.
  if (start.isValid() && stop.isValid())
    *task = {doc.GetAttribute(QStringLiteral("enable")).toInt() != 0, start, stop};
  return 1;
}

int SaveTimingTaskFile(const QString& path, int enable, const QString& start,
                       const QString& stop, IrcutTask* task) {
  CXmlDocument doc;
  bool hasRoot = false;
  const QTime from = DayTime(start);
  const QTime to = DayTime(stop);
  if (!OpenIrcutElement(doc, path, &hasRoot) || !from.isValid() || !to.isValid())
    return 0;
  doc.SetAttribute(QStringLiteral("enable"), QString::number(enable));
  doc.SetAttribute(QStringLiteral("starttime"), start);
  doc.SetAttribute(QStringLiteral("stoptime"), stop);
  // Until here the changes are in the document in memory alone. *task follows after a successful
  // write, so a failed save leaves the caller with the old settings.
  if (!doc.SaveFile(path))
    return 0;
  *task = {enable != 0, from, to};
  return 1;
}

int TimingWindowRefusal(const QString& start, const QString& stop) {
  if (stop < start)
    return 11883;
  if (stop == start)
    return 11884;
  return 0;
}

void SetTimingTaskOwner(TIMING_TASK_OWNER owner) { Owner() = std::move(owner); }
const TIMING_TASK_OWNER& GetTimingTaskOwner() { return Owner(); }
