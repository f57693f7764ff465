/*
 * Builds the names of record files, reads them back and decides when a file has reached its
 * length, without disk or clock: the caller passes the times and the test for taken names.
 * RecordFileName gives the wanted name, FreeRecordFileName puts a sequence before its extension if
 * need be, and ReadRecordFileName has to accept both forms, so a change to one format concerns all
 * three.
 */
#include "events/RecordNames.h"

#include "device/DeviceTypes.h"

#include <QRegularExpression>

QString RecordExtension(int parentType) {
  switch (parentType) {
  case DEVTYPE_DVR: return QStringLiteral(".264");
  case DEVTYPE_TOPSEE: return QStringLiteral(".avi");
  case DEVTYPE_ZHINUO: return QStringLiteral(".zen");
  case DEVTYPE_XM: return QStringLiteral(".H264");
  default: return QStringLiteral(".asf");
  }
}

QString RecordFileName(const QString& folder, const QDateTime& start, int channel, int parentType) {
  const QDate d = start.date();
  const QTime t = start.time();
  // Channel 3 at 07:08:09 on 5 March 2024 gives /2024_03_05/P_03/07_08_09 and the extension after
  // the folder, which is passed without a closing slash.
  return folder +
         QString::asprintf("/%04d_%02d_%02d/P_%02d/%02d_%02d_%02d", d.year(), d.month(), d.day(),
                           channel, t.hour(), t.minute(), t.second()) +
         RecordExtension(parentType);
}

QString FreeRecordFileName(const QString& wanted,
                           const std::function<bool(const QString&)>& taken) {
  if (!taken(wanted))
    return wanted;
  const qsizetype slash = wanted.lastIndexOf('/');
  qsizetype dot = wanted.lastIndexOf('.');
  // A dot before the last slash belongs to a folder name, not to an extension; the sequence then
  // goes at the very end.
  if (dot <= slash)
    dot = wanted.size();
  for (int n = 1; n <= kMaxRecordFileSequence; ++n) {
    // When 07_08_09.avi is taken, the first name tried is 07_08_09_01.avi.
    const QString name = wanted.left(dot) + QString::asprintf("_%02d", n) + wanted.mid(dot);
    if (!taken(name))
      return name;
  }
  return {};
}

bool ReadRecordFileName(const QString& name, QTime* start, int* sequence) {
  static const QRegularExpression form(
      QStringLiteral("^(\\d{2})_(\\d{2})_(\\d{2})(?:_(\\d{2}))?\\.[A-Za-z0-9]+$"));
  const QRegularExpressionMatch m = form.match(name);
  if (!m.hasMatch())
    return false;
  const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const int n = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
  // Refuses digits that are no time, such as 25_00_00, and the sequence _00, which is never given
  // out. The outputs are written only after this test and keep their values on failure.
  if (!time.isValid() || (!m.captured(4).isEmpty() && n == 0))
    return false;
  *start = time;
  *sequence = n;
  return true;
}

bool IsRecordFileDue(std::int64_t nowMs, std::int64_t beganMs, int lengthSeconds) {
  // The length is widened before the multiplication, since the milliseconds of a long file could
  // exceed 32 bits. A length of 1800 is due from a difference of exactly 1800000.
  return lengthSeconds > 0 && nowMs - beganMs >= std::int64_t(lengthSeconds) * 1000;
}

QString RecordPopupText(const QString& operation, const QString& folder) {
  // Without a separator cut is -1: the middle line is empty and the last one holds the whole
  // folder text.
  const qsizetype cut = folder.lastIndexOf('/');
  return operation + '\n' + folder.left(cut < 0 ? 0 : cut) + '\n' + folder.mid(cut + 1);
}
