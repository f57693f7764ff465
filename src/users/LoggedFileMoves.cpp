#include "users/LoggedFileMoves.h"

#include "foundation/DbHelpers.h"
#include "users/LogServer.h"

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr int kFlushMs = 2000;

// The file name that starts at from: up to a blank or the end (a record or picture name holds
// none).
QString NameAt(const QString& detail, qsizetype from) {
  qsizetype end = from;
  while (end < detail.size() && !detail[end].isSpace())
    ++end;
  return detail.mid(from, end - from);
}

// The detail as it was before it was fitted, when the old path's start is still in front of the
// ellipsis and its end behind it; empty otherwise.
QString Unfitted(const QString& detail, const QString& old) {
  const qsizetype cut = detail.indexOf(kEllipsis);
  if (cut < 0)
    return {};
  const QString tail = NameAt(detail, cut + 1);
  if (tail.isEmpty() || !old.endsWith(tail))
    return {};
  for (qsizetype start = 0; start < cut; ++start)
    if (old.startsWith(QStringView(detail).mid(start, cut - start)))
      return detail.left(start) + old + detail.mid(cut + 1 + tail.size());
  return {};
}

} // namespace

CLoggedFileMoves::CLoggedFileMoves(const std::map<QString, QString>& moved) {
  for (const auto& [old, now] : moved)
    if (old != now)
      byName_[old.section(u'/', -1)].emplace_back(old, now);
}

QString CLoggedFileMoves::Repointed(const QString& detail) const {
  QString out = detail;
  bool changed = false;
  for (qsizetype slash = detail.indexOf(u'/'); slash >= 0;
       slash = detail.indexOf(u'/', slash + 1)) {
    const auto found = byName_.constFind(NameAt(detail, slash + 1));
    if (found == byName_.constEnd())
      continue;
    for (const auto& [old, now] : *found) {
      if (out.contains(old)) {
        out.replace(old, now);
        changed = true;
      } else if (const QString whole = Unfitted(out, old); !whole.isEmpty()) {
        out = QString(whole).replace(old, now);
        changed = true;
      }
    }
  }
  // A new path may be longer than the old one: the row is fitted as it was when written.
  return changed ? FitLogDetail(out) : detail;
}

int RepointLoggedFiles(const std::map<QString, QString>& moved) {
  const CLoggedFileMoves moves(moved);
  if (moves.IsEmpty())
    return 0;
  // Rows still queued are written first, so that they are repointed too.
  TLogServer::Instance().Flush(kFlushMs);
  std::vector<std::pair<int, QString>> changed;
  // Only a row with a slash can name a path.
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT ID, DETAIL FROM [Log] where instr(DETAIL, '/') > 0"));
       !rs.IsEOF(); rs.MoveNext()) {
    const QString detail = rs.Field(QStringLiteral("DETAIL")).toString();
    if (const QString now = moves.Repointed(detail); now != detail)
      changed.emplace_back(rs.Field(QStringLiteral("ID")).toInt(), now);
  }
  if (changed.empty())
    return 0;
  const bool written = InTransaction([&] {
    for (const auto& [id, detail] : changed)
      if (!ExecuteSql(QStringLiteral("update [Log] set DETAIL = ? where ID = ?"), {detail, id}))
        return false;
    return true;
  });
  return written ? int(changed.size()) : -1;
}
