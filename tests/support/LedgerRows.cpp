/*
 * Turns the text of a log row back into the device, host, port, file and cause it was put together
 * from. The operation texts come from XML tables in four languages, so a row parses in whichever
 * of them it was written. ParseLedgerRow peels the detail from its ends, first the leading text,
 * then a stop's cause, then the file, and what remains is the device. LedgerRowNames matches the
 * parsed file, whole or cut, against a path.
 */
#include "support/LedgerRows.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

namespace {

constexpr int kStarted = 60101, kAlarmStarted = 60104, kStopped = 60113, kAlarmEnded = 60114;

// A text table's texts in every language, by code.
QMap<int, QStringList> ReadTexts(const QString& table) {
  QMap<int, QStringList> all;
  for (const char* language : {"cn", "en", "ptg", "ru"}) {
    QFile file(QDir(VZ_RESOURCE_DIR).filePath(QString("%1-%2.xml").arg(table, language)));
    // A table that does not open is skipped, so a text's place in its list does not tell its
    // language.
    if (!file.open(QIODevice::ReadOnly))
      continue;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Item")
        all[xml.attributes().value("code").toInt()] << xml.attributes().value("desp").toString();
  }
  return all;
}

const QMap<int, QStringList>& OperationTexts() {
  static const QMap<int, QStringList> texts = ReadTexts("OperationTable");
  return texts;
}

constexpr QChar kEllipsis(0x2026);

} // namespace

QStringList OperationTextsOf(int code) { return OperationTexts().value(code); }

QStringList LanTextsOf(int code) {
  static const QMap<int, QStringList> texts = ReadTexts("LanTable");
  return texts.value(code);
}

std::optional<LedgerRow> ParseLedgerRow(const QString& detail) {
  // The longest text that leads the row, followed by its space: one language's text may begin
  // another's.
  int code = 0;
  qsizetype led = 0;
  for (int candidate : {kStarted, kAlarmStarted, kStopped, kAlarmEnded})
    for (const QString& text : OperationTextsOf(candidate))
      if (!text.isEmpty() && text.size() > led && detail.startsWith(text + ' '))
        code = candidate, led = text.size();
  if (!code)
    return std::nullopt;
  LedgerRow row;
  row.start = code == kStarted || code == kAlarmStarted;
  row.alarm = code == kAlarmStarted || code == kAlarmEnded;
  QString rest = detail.mid(led + 1);
  // The cause goes first, or it would end up in the file; a start keeps a closing bracket as part
  // of its file.
  if (!row.start && rest.endsWith(u')')) {
    if (const qsizetype open = rest.lastIndexOf(u" ("); open >= 0) {
      row.cause = rest.mid(open + 2, rest.size() - open - 3);
      rest.truncate(open);
    }
  }
  // The file is absolute: it begins after the last ": /" (no folder of a record path holds a
  // colon); a cut row whose front kept none has only its ellipsis and name.
  const qsizetype ellipsis = rest.indexOf(kEllipsis);
  qsizetype colon = rest.lastIndexOf(u": /");
  // A ": /" after the ellipsis lies in the kept tail, so it does not mark where the path begins.
  if (ellipsis >= 0 && colon > ellipsis)
    colon = -1;
  QString header;
  if (colon >= 0) {
    row.file = rest.mid(colon + 2);
    header = rest.left(colon);
  } else if (ellipsis >= 0 && rest.indexOf(u'/', ellipsis) == ellipsis + 1) {
    row.file = rest.mid(ellipsis);
    header = rest.left(ellipsis);
  } else {
    header = rest;
  }
  if (header.endsWith(u' '))
    header.chop(1);
  if (header.endsWith(u':'))
    header.chop(1);
  if (header.endsWith(u')'))
    if (const qsizetype open = header.lastIndexOf(u" ("); open >= 0) {
      const QString inner = header.mid(open + 2, header.size() - open - 3);
      const qsizetype underscore = inner.lastIndexOf(u'_');
      // "cam1_8000" gives host "cam1" and port 8000; without an underscore left(-1) returns the
      // whole text as the host.
      row.host = inner.left(underscore);
      row.port = underscore >= 0 ? inner.mid(underscore + 1).toInt() : 0;
      header.truncate(open);
    }
  row.device = header;
  return row;
}

bool LedgerRowNames(const LedgerRow& row, const QString& path) {
  if (row.file.isEmpty())
    return false;
  const qsizetype ellipsis = row.file.indexOf(kEllipsis);
  if (ellipsis < 0)
    return QDir::cleanPath(row.file) == QDir::cleanPath(path);
  // "/rec/…/a.asf" needs a path that starts with "/rec/" and ends with "/a.asf"; when no front was
  // kept, the tail alone decides.
  return path.startsWith(row.file.left(ellipsis)) && path.endsWith(row.file.mid(ellipsis + 1));
}
