#pragma once
// The playback page's decisions apart from its widgets: the order of the list, the files a time
// range of one channel takes across its cut files, and the names of exported files.

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

// One recording found by the record search.
struct RecordingItem {
  QString path;
  QString device; // its device folder
  int channel = 0;
  int kind = 1; // 1 normal, 2 alarm
  QDateTime start;
  qint64 length = 0;
};

// Newest first; files of one second in the order they were written, the later one first.
void SortNewestFirst(std::vector<RecordingItem>& items);

// The files of one device, channel and kind that hold frames between from and to, oldest first:
// every file begun in the range and the last one begun before it (which runs into it).
std::vector<RecordingItem> FilesOfRange(const std::vector<RecordingItem>& items,
                                        const QString& device, int channel, int kind,
                                        const QDateTime& from, const QDateTime& to);

// The time range of the fields from and to asked on day: an end earlier than the start is on the
// next day (23:58 to 00:02 crosses midnight).
std::pair<QDateTime, QDateTime> RangeOfDay(const QDate& day, const QTime& from, const QTime& to);

// "<device>_P_<NN>_<yyyyMMdd_HHmmss>.avi", one plain file name.
QString ExportFileName(const QString& device, int channel, const QDateTime& start);
