/*
 * Decides from names alone which device folders and files a record search takes, without touching
 * the disk. Two naming schemes are read: DeviceFolderMatches and RecordFileMatches judge folders
 * with a bracketed host and their "CH" files, while ReadRecordingName combines a day folder, a
 * channel folder and a file name into a start time and channel. No result depends on an earlier
 * call, and outputs are written only on success.
 */
#include "events/SearchFileRules.h"

#include "events/RecordNames.h"

#include "foundation/Validators.h"

#include <QRegularExpression>

namespace {

// Callers rule out an empty text first, since containment would find it in every part.
bool TextMatches(const QString& part, const QString& text, bool exact) {
  return exact ? part.compare(text, Qt::CaseInsensitive) == 0
               : part.contains(text, Qt::CaseInsensitive);
}

bool IsHostForm(const QString& host) {
  if (CheckIpAddress(host) == 0)
    return true;
  // The pattern only splits off the port; CheckIpAddress, whose 0 means accepted, still judges the
  // captured address.
  static const QRegularExpression withPort(QStringLiteral("^(\\d+\\.\\d+\\.\\d+\\.\\d+)_\\d+$"));
  const QRegularExpressionMatch match = withPort.match(host);
  return match.hasMatch() && CheckIpAddress(match.captured(1)) == 0;
}

// A decimal number with an optional sign, as a format's "%d" reads one; false when none.
bool ReadNumber(std::string_view text, size_t* at, int* value) {
  size_t i = *at;
  // The i++ steps over either sign, but only a minus makes the result negative.
  const bool negative = i < text.size() && (text[i] == '-' || text[i] == '+') && text[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  // Capping at 2^31 in each round keeps a long run of digits from overflowing; negated, the cap
  // still fits an int.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min(v * 10 + (text[i] - '0'), 1LL << 31);
  if (i == digits)
    return false;
  *value = int(negative ? -v : std::min(v, (1LL << 31) - 1));
  *at = i;
  return true;
}

} // namespace

bool DeviceFolderMatches(const QString& folder, int mode, const QString& text, bool exact) {
  // The last "(" starts the host, so brackets within a name survive: "Gate(2)(host)" gives
  // "Gate(2)".
  const qsizetype open = folder.lastIndexOf(u'(');
  if (mode == 0 && !text.isEmpty())
    return open >= 0 && TextMatches(folder.left(open), text, exact);
  if (mode == 1 && !text.isEmpty()) {
    if (open < 0 || open > folder.size() - 4)
      return false;
    const qsizetype close = folder.indexOf(u')', open + 1);
    if (close < 0)
      return false;
    const QString host = folder.mid(open + 1, close - open - 1);
    // The second test finds a host with a port by its address alone, even when equality is asked
    // for.
    return TextMatches(host, text, exact) || TextMatches(host, text.section(u'_', 0, 0), exact);
  }
  const qsizetype close = folder.lastIndexOf(u')');
  return open >= 0 && close > open && IsHostForm(folder.mid(open + 1, close - open - 1));
}

bool RecordFileMatches(std::string_view name, int channel, std::string_view* prefix) {
  constexpr size_t kTail = 17; // "CH01_09_59_19.avi"
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.substr(dot + 1) != "avi" || name.size() < kTail)
    return false;
  const std::string_view tail = name.substr(name.size() - kTail);
  if (tail.substr(0, 2) != "CH")
    return false;
  size_t at = 2;
  int numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    // "CH01_09_59_19.avi" yields 1, 9, 59 and 19; each number after the first needs a "_" before
    // it.
    if (i > 0 && (at >= tail.size() || tail[at++] != '_'))
      return false;
    if (!ReadNumber(tail, &at, &numbers[i]))
      return false;
  }
  if (channel != 0 && channel != numbers[0])
    return false;
  // "Door_CH01_09_59_19.avi" has 22 characters, so the prefix is the first 4, "Door". It is a view
  // into name and lives no longer than that text.
  if (prefix)
    *prefix = name.size() > kTail ? name.substr(0, name.size() - kTail - 1) : std::string_view();
  return true;
}

bool IsSearchableDisk(const QString& entry) { return !entry.isEmpty() && entry.startsWith(u'/'); }

bool IsPlainSubFolder(const QString& name) {
  return !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

bool ReadFolderDate(const QString& text, QDate* date) {
  const QStringList parts = text.split(u'_');
  if (parts.size() != 3)
    return false;
  // toInt gives 0 for text that is no number, so the flags are what tell a failure from a real 0.
  bool ok[3] = {};
  const QDate read(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]));
  if (!ok[0] || !ok[1] || !ok[2] || !read.isValid())
    return false;
  *date = read;
  return true;
}

bool IsDateBetween(const QDate& date, const QDate& first, const QDate& last) {
  // 5 March 2024 becomes 20240305, so comparing numbers compares dates. An invalid date counts as
  // 0: as first it shuts out no later day, as last it admits none of them.
  auto number = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
  return number(first) <= number(date) && number(date) <= number(last);
}

bool ReadRecordingName(const QString& day, const QString& channelFolder, const QString& file,
                       QDateTime* start, int* channel) {
  static const QRegularExpression channelForm(QStringLiteral("^P_(\\d{2,3})$"));
  static const QRegularExpression extension(QStringLiteral("\\.(asf|264|avi|zen|H264)$"));
  QDate date;
  QTime time;
  int sequence = 0;
  const QRegularExpressionMatch ch = channelForm.match(channelFolder);
  // The sequence number is read only to accept the name and is then dropped; channel folder "P_00"
  // is refused because channels start at 1.
  if (!ReadFolderDate(day, &date) || !ch.hasMatch() || !extension.match(file).hasMatch() ||
      !ReadRecordFileName(file, &time, &sequence) || ch.captured(1).toInt() < 1)
    return false;
  *start = QDateTime(date, time);
  *channel = ch.captured(1).toInt();
  return true;
}
