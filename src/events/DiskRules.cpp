/*
 * Answers the disk server's questions from the figures, names and times passed in; the functions
 * here keep no state and read neither a disk nor the clock, so the same input gives the same
 * decision. Small threshold tests on free space feed the two larger decisions, DecideDiskCheck for
 * the periodic check and DecideAlloc for a file start. The rest judge folder and file names before
 * anything is deleted, and a name that cannot be read as a day yields an invalid date, which keeps
 * the folder.
 */
#include "events/DiskRules.h"

#include "events/RecordNames.h"

#include <algorithm>

int EffectiveDiskFullPolicy(int procDiskFull) {
  return procDiskFull == kPolicyDeleteOldest ? kPolicyDeleteOldest : kPolicyStopAll;
}

// Strictly more, so a disk with 0 MB is refused even with a reserve of 0.
bool CanRecordOn(std::int64_t freeMB, int reserveMB) { return freeMB > reserveMB; }

bool DiskHasRoom(std::int64_t freeMB, int reserveMB) { return freeMB - reserveMB >= kDiskRoomMB; }

// Widened before the addition, so a huge reserve cannot overflow an int. With a reserve of 1000 a
// disk needs more than 3700 MB.
bool CanRelocateTo(std::int64_t freeMB, int reserveMB) {
  return freeMB > std::int64_t(reserveMB) + kRelocateExtraMB;
}

bool AllDisksShort(const std::vector<std::int64_t>& freeMB, int reserveMB) {
  return std::none_of(freeMB.begin(), freeMB.end(),
                      [reserveMB](std::int64_t free) { return DiskHasRoom(free, reserveMB); });
}

int MostFreeDisk(const std::vector<std::int64_t>& freeMB) {
  int best = -1;
  // Starting at 0 with a strict comparison skips disks without space and keeps the first of
  // equals.
  std::int64_t bestFree = 0;
  for (size_t i = 0; i < freeMB.size(); ++i)
    if (freeMB[i] > bestFree) {
      best = int(i);
      bestFree = freeMB[i];
    }
  return best;
}

DiskCheckAction DecideDiskCheck(std::int64_t currentFreeMB, int reserveMB, bool anyDiskHasRoom,
                                int policy) {
  if (currentFreeMB > std::int64_t(reserveMB) + kDiskRoomMB || anyDiskHasRoom)
    return DiskCheckAction::None;
  // Short, but not yet into the reserve: the oldest day goes whatever the policy. With a reserve
  // of 1000 and no disk with room, 1200 MB ends here, while 900 MB is left to the policy.
  if (currentFreeMB >= reserveMB && currentFreeMB > 0)
    return DiskCheckAction::DeleteOldestDay;
  return EffectiveDiskFullPolicy(policy) == kPolicyDeleteOldest
             ? DiskCheckAction::DeleteOldestDay
             : DiskCheckAction::StopAllRecordings;
}

AllocDecision DecideAlloc(int current, const std::vector<std::int64_t>& freeMB, int reserveMB,
                          int policy) {
  // The bounds test comes first, since current may be -1 or past the list.
  if (current >= 0 && size_t(current) < freeMB.size() &&
      CanRecordOn(freeMB[size_t(current)], reserveMB))
    return {AllocDecision::UseCurrent, current};
  for (size_t i = 0; i < freeMB.size(); ++i)
    if (int(i) != current && CanRelocateTo(freeMB[i], reserveMB))
      return {AllocDecision::Relocate, int(i)};
  // No disk with room to spare: any that can take a file does, the one with the most.
  int most = -1;
  // With a reserve of 1000 and 900, 1500 and 2000 MB free, current 0, no disk passes 3700, so
  // position 2 is taken here.
  for (size_t i = 0; i < freeMB.size(); ++i)
    if (int(i) != current && CanRecordOn(freeMB[i], reserveMB) &&
        (most < 0 || freeMB[i] > freeMB[size_t(most)]))
      most = int(i);
  if (most >= 0)
    return {AllocDecision::Relocate, most};
  if (EffectiveDiskFullPolicy(policy) == kPolicyDeleteOldest)
    return {AllocDecision::DeleteOldestDay, -1};
  return {AllocDecision::StopAll, -1};
}

namespace {

// The number of the digits at [from, from + count), -1 when any is not a digit.
int digitsAt(const QString& text, int from, int count) {
  int n = 0;
  for (int i = from; i < from + count; ++i) {
    // isDigit also accepts digits of other scripts; the upper bound leaves 0 to 9. The caller must
    // make sure that the text is long enough.
    if (!text[i].isDigit() || text[i].unicode() > '9')
      return -1;
    n = n * 10 + (text[i].unicode() - '0');
  }
  return n;
}

} // namespace

QDate ExpiryFolderDate(const QString& name) {
  if (name.size() != 10)
    return {};
  // The characters at positions 4 and 7 are not looked at, so any separator passes.
  const int year = digitsAt(name, 0, 4), month = digitsAt(name, 5, 2), day = digitsAt(name, 8, 2);
  if (year < 2000 || month < 0 || day < 0)
    return {};
  return QDate(year, month, day); // invalid for a day the calendar lacks
}

// With keepDays 7 a folder seven days old stays and one of eight days goes. A negative keepDays
// counts as 0, which lets yesterday's folder go.
bool IsExpiredDayFolder(const QString& name, const QDateTime& now, int keepDays) {
  const QDate day = ExpiryFolderDate(name);
  if (!day.isValid() || day >= now.date())
    return false;
  // Calendar days, so that a day of 23 or 25 hours does not move the deletion by an hour.
  return day.daysTo(now.date()) > std::max(keepDays, 0);
}

QDate OldestScanFolderDate(const QString& name) {
  if (name.size() != 10)
    return {};
  QString digits = name;
  // The later position goes first; removing position 4 before it would shift it. "2012_12_24"
  // becomes 20121224, which the divisions split into 2012, 12 and 24.
  digits.remove(7, 1);
  digits.remove(4, 1);
  const int n = digitsAt(digits, 0, 8);
  if (n <= 0 || n / 10000 < 1900)
    return {};
  return QDate(n / 10000, n / 100 % 100, n % 100);
}

// An invalid QDate sorts before valid ones, so without the validity test it would pass as an old
// day.
bool MayDeleteOldestDay(const QDate& day, const QDate& today) {
  return day.isValid() && day < today;
}

bool MayDeletePendingDay(const QString& name, const QDate& today) {
  const QDate day =
      ExpiryFolderDate(name).isValid() ? ExpiryFolderDate(name) : OldestScanFolderDate(name);
  return MayDeleteOldestDay(day, today);
}

bool HasBracketedPart(const QString& deviceFolder) {
  const qsizetype open = deviceFolder.lastIndexOf(u'(');
  // Without the test of open, a lone ")" would pass, as its position is greater than -1.
  return open >= 0 && deviceFolder.lastIndexOf(u')') > open;
}

bool IsAddressFolderName(const QString& deviceFolder) {
  const qsizetype open = deviceFolder.lastIndexOf(u'(');
  const qsizetype close = deviceFolder.lastIndexOf(u')');
  if (open < 0 || close <= open)
    return false;
  const QStringList parts = deviceFolder.mid(open + 1, close - open - 1).split(u'.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
           bool ok = false;
           // toInt also takes a sign, so "+1" is left to the digit check; an empty part fails
           // here.
           const int n = part.toInt(&ok);
           return ok && part.size() <= 3 && n >= 0 && n <= 255 &&
                  std::all_of(part.begin(), part.end(),
                              [](QChar c) { return c >= u'0' && c <= u'9'; });
         });
}

bool IsLeftoverEmptyRecordFile(const QString& name, qint64 size, const QDateTime& lastWritten,
                               const QDateTime& now) {
  QTime start;
  int sequence = 0;
  // A file time ahead of now gives a negative age, so the file stays.
  return size == 0 && ReadRecordFileName(name, &start, &sequence) && lastWritten.isValid() &&
         lastWritten.secsTo(now) >= kEmptyRecordAgeSeconds;
}

bool OptionsNeedDiskSwitch(const QString& currentDisk, const std::vector<QString>& newDisks,
                           int oldReserveMB, int newReserveMB) {
  // The paths must match exactly; an empty current disk counts as not listed.
  const bool listed = !currentDisk.isEmpty() &&
                      std::find(newDisks.begin(), newDisks.end(), currentDisk) != newDisks.end();
  return !listed || oldReserveMB != newReserveMB;
}
