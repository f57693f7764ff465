#pragma once
// The queries of the log and alarm search: which statements a category runs for which user, the
// host filter taken from the host list, the category tree of the operation table and the rows
// read back. Dates are the stored "YYYY-MM-DD HH:MM:SS" texts, compared as texts; the host
// filter is matched as a literal part of DETAIL.

#include <QString>
#include <QVariantList>

#include <vector>

// The item data of the tree's root, which lists the operation log of type 1, every alarm and
// the operation log of type 6.
inline constexpr int kAllLogCategories = 0;

struct LogQueryRange {
  bool administrator = false; // otherwise only the rows of userId
  int userId = 0;
  QString start; // exclusive bounds
  QString end;
  QString host; // "" for every host
};

struct LogStatement {
  bool alarm = false; // the Alarm table, else Log
  QString sql;
  QVariantList params;
};

// The statements of one category code, in the order their rows are listed.
std::vector<LogStatement> LogStatementsOf(int code, const LogQueryRange& range);
// Whether the code lists alarms rather than operation-log entries.
bool IsAlarmCategory(int code);

// The host and port of a host-list entry "name(host_port)": the text between its last "(" and
// the first ")" from the fourth character after it; "" when there is none.
QString HostFilterOf(const QString& entry);

struct LogCategory {
  int code = 0;
  QString text;
  std::vector<LogCategory> children;
};
// The entries of type 0, each with the entries of type c whose code is below c * 10000 + 100.
std::vector<LogCategory> LogCategories();

struct LogRow {
  QString time;
  QString user;
  QString category;
  QString detail;
};
// The rows of the statement, newest first; appends to rows. False when it found none (or
// failed: the database helpers have reported that).
bool ReadLogRows(const LogStatement& statement, std::vector<LogRow>& rows);
