/*
 * Turns a category code and a set of filter values into parameterised SQL and reads the result
 * back as display rows. LogStatementsOf picks the table from the code, a shared base adds the user
 * and time conditions, and the category and host conditions and the order follow. Each piece of
 * SQL with a placeholder adds its values at the same moment, because parameters are bound by
 * position. The category tree comes from the operation table, which also supplies the category
 * text of each row.
 */
#include "users/LogQuery.h"

#include "foundation/DbHelpers.h"
#include "foundation/OperationTable.h"

namespace {

// The subtypes whose rows may be narrowed by host. For 10003 this holds for an administrator
// alone; another user's chosen host is ignored there.
bool HostFilteredSubType(int code, bool administrator) {
  return code == 60002 || code == 60003 || code == 60004 || (administrator && code == 10003);
}

// Makes the text match literally: "cam_1" becomes "%cam\_1%", so the underscore stands for itself.
// The backslash is doubled first, or the ones added for % and _ would be doubled too.
QString LikePattern(const QString& literal) {
  QString escaped = literal;
  escaped.replace('\\', QStringLiteral("\\\\"))
      .replace('%', QStringLiteral("\\%"))
      .replace('_', QStringLiteral("\\_"));
  return '%' + escaped + '%';
}

// "select ... where [UserID = ? and] <time> > ? and <time> < ?" and its parameters.
LogStatement Base(bool alarm, const LogQueryRange& range) {
  const QString table = alarm ? QStringLiteral("Alarm") : QStringLiteral("Log");
  const QString time = alarm ? QStringLiteral("AlarmTime") : QStringLiteral("OperationTime");
  LogStatement s{alarm, QStringLiteral("SELECT * FROM [%1] where ").arg(table), {}};
  if (!range.administrator) {
    s.sql += QStringLiteral("UserID = ? and ");
    s.params << range.userId;
  }
  s.sql += QStringLiteral("%1 > ? and %1 < ?").arg(time);
  s.params << range.start << range.end;
  return s;
}

void AddHostFilter(LogStatement& s, const QString& host) {
  s.sql += QStringLiteral(" and DETAIL like ? ESCAPE '\\'");
  s.params << LikePattern(host);
}

LogStatement LogStatementOf(int code, const LogQueryRange& range) {
  LogStatement s = Base(false, range);
  // These two codes are whole log types and match on LogType, without a host filter. Other codes
  // are subtypes.
  if (code == 1 || code == 6) {
    s.sql += QStringLiteral(" and LogType = ?");
    s.params << code;
  } else {
    s.sql += QStringLiteral(" and LogSubType = ?");
    s.params << code;
    if (!range.host.isEmpty() && HostFilteredSubType(code, range.administrator))
      AddHostFilter(s, range.host);
  }
  // Times are stored to the second, so the ID decides the order of entries within the same second.
  s.sql += QStringLiteral(" order by OperationTime desc, ID desc");
  return s;
}

LogStatement AlarmStatementOf(int code, const LogQueryRange& range) {
  LogStatement s = Base(true, range);
  // Code 4 stands for all alarms, so neither a type nor a host condition is added.
  if (code != 4) {
    s.sql += QStringLiteral(" and AlarmType = ?");
    s.params << code;
    if (!range.host.isEmpty())
      AddHostFilter(s, range.host);
  }
  s.sql += QStringLiteral(" order by AlarmTime desc, ID desc");
  return s;
}

} // namespace

// Both ends count: 60000 is still an alarm code, while 60002 is a log subtype.
bool IsAlarmCategory(int code) { return code == 4 || (code >= 40001 && code <= 60000); }

std::vector<LogStatement> LogStatementsOf(int code, const LogQueryRange& range) {
  // Each statement sorts only its own rows, so the root's list comes in three blocks, not as one
  // sequence in time.
  if (code == kAllLogCategories)
    return {LogStatementOf(1, range), AlarmStatementOf(4, range), LogStatementOf(6, range)};
  if (IsAlarmCategory(code))
    return {AlarmStatementOf(code, range)};
  return {LogStatementOf(code, range)};
}

// "Gate(cam1_554)" gives "cam1_554". Searching for the last bracket allows brackets in the name.
// At least four characters must follow it, as in "A(b_1)", the shortest entry that yields a host.
QString HostFilterOf(const QString& entry) {
  const qsizetype open = entry.lastIndexOf('(');
  if (open < 0 || entry.size() - open - 1 < 4)
    return QString();
  const qsizetype close = entry.indexOf(')', open + 4);
  return close < 0 ? QString() : entry.mid(open + 1, close - open - 1);
}

std::vector<LogCategory> LogCategories() {
  std::vector<LogCategory> top;
  const auto& items = COperationTable::Global().Items();
  for (const auto& [code, item] : items) {
    if (item.type != 0)
      continue;
    LogCategory category{code, item.desp, {}};
    // The limit cuts off higher codes of the same type: for category 1 it is 10100, so 10003 is
    // taken and 10100 is not.
    for (const auto& [child, childItem] : items)
      if (childItem.type == code && child < code * 10000 + 100)
        category.children.push_back({child, childItem.desp, {}});
    top.push_back(std::move(category));
  }
  return top;
}

bool ReadLogRows(const LogStatement& statement, std::vector<LogRow>& rows) {
  db::Recordset rs = OpenRecordset(statement.sql, statement.params);
  if (!rs.IsOpen() || rs.IsEOF())
    return false;
  const QString time =
      statement.alarm ? QStringLiteral("AlarmTime") : QStringLiteral("OperationTime");
  // Log rows are labelled by their subtype even when the search was for a whole type.
  const QString type = statement.alarm ? QStringLiteral("AlarmType") : QStringLiteral("LogSubType");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    LogRow row{VariantToString(rs.Field(time)),
               VariantToString(rs.Field(QStringLiteral("UserName"))), QString(),
               VariantToString(rs.Field(QStringLiteral("DETAIL")))};
    COperationTable::Global().GetText(VariantToInt(rs.Field(type)), row.category);
    rows.push_back(row);
  }
  return true;
}
