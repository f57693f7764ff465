/*
 * Orders recordings, picks those that cover a time range and builds export names, all without
 * touching the disk. A single ordering, WrittenBefore, serves both sorts: the list uses it
 * reversed, FilesOfRange uses it forwards so that it can cut the older files off the front.
 * RangeOfDay returns its pair in the from and to order that FilesOfRange takes.
 */
#include "events/PlaybackRules.h"

#include "foundation/FileSystem.h"

#include <algorithm>

namespace {

// Of one second, the plain name comes first, then the numbered ones in their order.
bool WrittenBefore(const RecordingItem& a, const RecordingItem& b) {
  if (a.start != b.start)
    return a.start < b.start;
  // 12_00_00.avi is shorter than 12_00_00_01.avi and so comes first; _01 and _02 have equal length
  // and fall to the text comparison.
  if (a.path.size() != b.path.size())
    return a.path.size() < b.path.size();
  return a.path < b.path;
}

} // namespace

void SortNewestFirst(std::vector<RecordingItem>& items) {
  // The arguments are swapped rather than the result negated: a negated test would be true for
  // equal items, which a sort's comparison must not be.
  std::stable_sort(items.begin(), items.end(), [](const RecordingItem& a, const RecordingItem& b) {
    return WrittenBefore(b, a);
  });
}

std::vector<RecordingItem> FilesOfRange(const std::vector<RecordingItem>& items,
                                        const QString& device, int channel, int kind,
                                        const QDateTime& from, const QDateTime& to) {
  std::vector<RecordingItem> of;
  for (const RecordingItem& item : items)
    if (item.device == device && item.channel == channel && item.kind == kind && item.start <= to)
      of.push_back(item);
  std::stable_sort(of.begin(), of.end(), WrittenBefore);
  // The last file begun at or before the range's start runs into it; older ones end before.
  auto first = std::find_if(of.begin(), of.end(),
                            [&](const RecordingItem& item) { return item.start > from; });
  // With files begun at 10:00, 10:30 and 11:00 and a range from 10:40, first stands at 11:00 and
  // steps back to 10:30, so only 10:00 is erased. If no file begins after from, first is the end
  // and the step keeps the last file; an empty list takes no step.
  if (first != of.begin())
    --first;
  of.erase(of.begin(), first);
  return of;
}

std::pair<QDateTime, QDateTime> RangeOfDay(const QDate& day, const QTime& from, const QTime& to) {
  // Equal times stay on the same day and give a range of a single moment, not of 24 hours.
  return {QDateTime(day, from), QDateTime(to < from ? day.addDays(1) : day, to)};
}

QString ExportFileName(const QString& device, int channel, const QDateTime& start) {
  return SafePathComponent(QString::asprintf("%s_P_%02d_", qUtf8Printable(device), channel) +
                           start.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                           QStringLiteral(".avi"));
}
