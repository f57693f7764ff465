/*
 * Rewrites a statement in two steps. First a masked copy of the same length is built, and the find
 * functions search that copy, so the positions they record as Edits hold in the original text too.
 * TranslateJetSql then applies the edits to the original, last position first. A further form
 * needs a function that reads the mask and adds edits overlapping no others. The quoting helpers
 * at the end work alone, except that date literals pass through SqlQuote.
 */
#include "platform/SqlText.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Replaces length characters from position at; a length of 0 inserts, an empty text deletes.
struct Edit {
  qsizetype at;
  qsizetype length;
  QString text;
};

// Jet date literals as the system writes them: "2005-04-08 09:05:00", also with '/' and without
// the time or the seconds.
thread_local const QRegularExpression jetDate(
    R"(^\s*(\d{1,4})[-/](\d{1,2})[-/](\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)");

// The time is added only when an hour was captured, and missing seconds read as 0: 2005-4-8 9:05
// gives '2005-04-08 09:05:00'.
QString sqliteDate(const QRegularExpressionMatch& m) {
  auto n = [&](int i) { return m.captured(i).toInt(); };
  QString text = QString::asprintf("%04d-%02d-%02d", n(1), n(2), n(3));
  if (m.capturedLength(4) > 0)
    text += QString::asprintf(" %02d:%02d:%02d", n(4), n(5), n(6));
  return SqlQuote(text);
}

// The statement with every quoted text, bracketed name and comment replaced by '_', so
// that keyword searches only see the statement's own words. Date literals become edits.
QString maskAndFindDates(const QString& sql, std::vector<Edit>& edits) {
  // The mask must keep the length of sql: one '_' for one character, or every recorded position
  // would shift.
  QString mask = sql;
  const qsizetype n = sql.size();
  auto blank = [&](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to && k < n; ++k)
      mask[k] = u'_';
  };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql[i];
    qsizetype end = -1;
    if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
      const QChar close = c == u'[' ? QChar(u']') : c;
      end = i + 1;
      while (end < n) {
        if (sql[end] == close) {
          // Only quotes can be doubled; a bracketed name ends at its first ']'.
          if (close != u']' && end + 1 < n && sql[end + 1] == close) {
            end += 2; // a doubled quote inside the text
            continue;
          }
          break;
        }
        ++end;
      }
      // An unclosed quote leaves end at n; blank stops at the last character and the loop then
      // ends.
      blank(i, end + 1);
      i = end + 1;
      continue;
    }
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      end = sql.indexOf(u'\n', i);
      end = end < 0 ? n : end;
      blank(i, end);
      i = end;
      continue;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      end = sql.indexOf(QStringLiteral("*/"), i + 2);
      end = end < 0 ? n : end + 2;
      blank(i, end);
      i = end;
      continue;
    }
    // A '#' that opens no date stays visible and only that one character is passed, so the next
    // '#' can still open a date.
    if (c == u'#') {
      end = sql.indexOf(u'#', i + 1);
      if (end > i) {
        const auto m = jetDate.match(sql.mid(i + 1, end - i - 1));
        if (m.hasMatch()) {
          edits.push_back({i, end - i + 1, sqliteDate(m)});
          blank(i, end + 1);
          i = end + 1;
          continue;
        }
      }
    }
    ++i;
  }
  return mask;
}

// In "delete * from t" the capture is "* " at 7, and removing it leaves "delete from t".
void findDeleteStar(const QString& mask, std::vector<Edit>& edits) {
  thread_local const QRegularExpression re(R"(\bdelete\s+(\*\s*)from\b)",
                                           QRegularExpression::CaseInsensitiveOption);
  auto it = re.globalMatch(mask);
  while (it.hasNext()) {
    const auto m = it.next();
    edits.push_back({m.capturedStart(1), m.capturedLength(1), QString()});
  }
}

void findTop(const QString& mask, std::vector<Edit>& edits) {
  thread_local const QRegularExpression re(R"(^\s*select\s+(?:distinct\s+)?(top\s+(\d+)\s+))",
                                           QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(mask);
  if (!m.hasMatch())
    return;
  thread_local const QRegularExpression limit(R"(\blimit\b)",
                                              QRegularExpression::CaseInsensitiveOption);
  // A statement with a limit word of its own gets neither of the two edits.
  if (limit.match(mask).hasMatch())
    return;
  // The limit goes before closing blanks and semicolons: "select top 5 * from t;" loses 6
  // characters at 7, gains " limit 5" at 21 and becomes "select * from t limit 5;".
  qsizetype end = mask.size();
  while (end > 0 && (mask[end - 1].isSpace() || mask[end - 1] == u';'))
    --end;
  edits.push_back({m.capturedStart(1), m.capturedLength(1), QString()});
  edits.push_back({end, 0, " limit " + m.captured(2)});
}

// "ID COUNTER", "ID COUNTER(1,1) PRIMARY KEY", "ID AUTOINCREMENT": Jet's counter column.
void findCounters(const QString& mask, std::vector<Edit>& edits) {
  thread_local const QRegularExpression ddl(R"(^\s*(create|alter)\s+table\b)",
                                            QRegularExpression::CaseInsensitiveOption);
  if (!ddl.match(mask).hasMatch())
    return;
  // The name may be a run of '_' from a masked "[ID]", which \w matches too.
  thread_local const QRegularExpression re(
      R"((\w+)(\s+)((?:counter|autoincrement)\b(?:\s*\(\s*\d+\s*,\s*\d+\s*\))?)(\s+not\s+null\b)?(\s+primary\s+key\b)?(\s+not\s+null\b)?)",
      QRegularExpression::CaseInsensitiveOption);
  auto it = re.globalMatch(mask);
  while (it.hasNext()) {
    const auto m = it.next();
    if (m.captured(1).compare("key", Qt::CaseInsensitive) == 0)
      continue; // SQLite's own "primary key autoincrement"
    // The edit runs from the type to the end of the match, so a seed pair, "not null" and "primary
    // key" are swallowed and the key is not declared twice.
    const qsizetype from = m.capturedStart(3);
    edits.push_back({from, m.capturedEnd(0) - from, "INTEGER PRIMARY KEY AUTOINCREMENT"});
  }
}

} // namespace

QString TranslateJetSql(const QString& sql) {
  std::vector<Edit> edits;
  const QString mask = maskAndFindDates(sql, edits);
  findDeleteStar(mask, edits);
  findTop(mask, edits);
  findCounters(mask, edits);
  if (edits.empty())
    return sql;
  // Working from the end backwards keeps the earlier positions valid while the text changes
  // length.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  QString out = sql;
  for (const Edit& e : edits)
    out.replace(e.at, e.length, e.text);
  return out;
}

QString SqlQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

// A leading digit is refused as well, and the caller must check for the empty result.
QString SqlName(const QString& name) {
  thread_local const QRegularExpression plain(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
  return plain.match(name).hasMatch() ? u'[' + name + u']' : QString();
}

// The backslash is escaped too, being the escape character itself: "50%" gives "%50\%%".
// Apostrophes stay as they are, so the pattern is meant for binding.
QString SqlLikeContains(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    if (c == u'%' || c == u'_' || c == u'\\')
      escaped += u'\\';
    escaped += c;
  }
  return u'%' + escaped + u'%';
}
