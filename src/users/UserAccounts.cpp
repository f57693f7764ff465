#include "users/UserAccounts.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "platform/DbConnection.h"
#include "users/PasswordHash.h"

#include <utility>

std::vector<UserRow> ReadUserRows() {
  std::vector<UserRow> rows;
  db::Recordset rs = OpenRecordset("SELECT * FROM [UserList] order by UserID asc");
  for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    UserRow row;
    row.UserID = VariantToInt(rs.Field("UserID"));
    row.UserName = VariantToString(rs.Field("UserName"));
    row.UserPsw = VariantToString(rs.Field("UserPsw"));
    row.UserRight = VariantToInt(rs.Field("UserRight"));
    row.UserLevel = VariantToInt(rs.Field("UserLevel"));
    row.RememberPwd = VariantToInt(rs.Field("RememberPwd"));
    row.DefaultUser = VariantToInt(rs.Field("DefaultUser"));
    rows.push_back(row);
  }
  return rows;
}

namespace {

// NFKC maps the other blanks to the plain space; a run of them compares as one.
QString CollapseSpaceRuns(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c != u' ' || !out.endsWith(u' '))
      out += c;
  return out;
}

} // namespace

QString UserNameKey(const QString& name) {
  return CollapseSpaceRuns(name.normalized(QString::NormalizationForm_KC).toCaseFolded());
}

bool SameUserName(const QString& a, const QString& b) { return UserNameKey(a) == UserNameKey(b); }

QString EnteredUserName(const QString& typed) { return typed.trimmed(); }

namespace {

// Default_Ignorable_Code_Point beyond the format and unassigned categories: the code points
// Unicode lists as Other_Default_Ignorable_Code_Point and the variation selectors (Qt has no
// query of either property). Unicode keeps both sets stable.
bool IsIgnorableByProperty(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x034F, 0x034F}, {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
      {0x2065, 0x2065}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFFA0, 0xFFA0},
      {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last)
      return true;
  return false;
}

// Letters and symbols that are drawn as an empty cell.
bool IsBlankGlyph(char32_t c) {
  return c == 0x2800 || c == 0x3164 || c == 0x115F || c == 0x1160 || c == 0xFFA0;
}

bool IsInvisibleInName(char32_t c) {
  // White_Space: the separators and the blank controls; only the plain space may stand in a name.
  if (c != u' ' && QChar::isSpace(c))
    return true;
  switch (QChar::category(c)) {
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_Surrogate:
  case QChar::Other_PrivateUse:
  case QChar::Other_NotAssigned: return true;
  default: break;
  }
  return IsIgnorableByProperty(c) || IsBlankGlyph(c);
}

} // namespace

bool HasInvisibleChars(const QString& name) {
  if (name != name.trimmed())
    return true;
  for (qsizetype i = 0; i < name.size(); ++i) {
    char32_t c = name[i].unicode();
    if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(name[i], name[i + 1]);
      ++i;
    }
    if (IsInvisibleInName(c))
      return true;
  }
  return false;
}

const UserRow* FindUserRow(const std::vector<UserRow>& rows, const QString& name,
                           Qt::CaseSensitivity cs) {
  for (const UserRow& row : rows)
    if (row.UserName.compare(name, cs) == 0)
      return &row;
  return nullptr;
}

int HashClearPasswords(db::Connection& db) {
  std::vector<std::pair<int, QString>> clear;
  for (db::Recordset rs = db.Query(QStringLiteral("SELECT UserID,UserPsw FROM [UserList]"));
       rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    const QString stored = VariantToString(rs.Field("UserPsw"));
    if (!IsPasswordHash(stored))
      clear.emplace_back(VariantToInt(rs.Field("UserID")), stored);
  }
  int replaced = 0;
  for (const auto& [id, stored] : clear)
    if (db.Execute(
            QStringLiteral("update [UserList] set UserPsw = ? where UserID = ? and UserPsw = ?"),
            {HashPassword(stored), id, stored})) {
      ++replaced;
      DebugTrace(u"User %d: clear password replaced by its hash\n", id);
    }
  return replaced;
}

bool CheckUserPassword(UserRow& user, const QString& password) {
  if (!VerifyPassword(user.UserPsw, password))
    return false;
  if (!IsPasswordHash(user.UserPsw)) {
    const QString hash = HashPassword(password);
    if (ExecuteSql("update [UserList] set UserPsw = ? where UserID = ?", {hash, user.UserID})) {
      user.UserPsw = hash;
      DebugTrace(u"User %d: clear password replaced by its hash\n", user.UserID);
    }
  }
  return true;
}
