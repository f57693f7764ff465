/*
 * Walks and edits a query's rows in memory. SetField only stages a value, and Field prefers a
 * staged value to the row's copy. Moves, Update, Close, assignment and destruction go through
 * leaveRow(), which writes the staged values as one UPDATE by rowid. Staged values belong to the
 * row at pos_, so pos_ may change only after leaveRow(). A failed write does not stop the move,
 * and a later success does not clear the recorded error.
 */
#include "platform/DbRecordset.h"

#include "platform/DbConnection.h"

#include <algorithm>

namespace db {

namespace {

// Inner quotes are doubled: a"b becomes "a""b".
QString quotedName(QString name) { return '"' + name.replace('"', "\"\"") + '"'; }

} // namespace

// A write that fails here has nobody to report to; call Update() first to learn the result.
Recordset::~Recordset() { leaveRow(); }

Recordset::Recordset(Recordset&& other) noexcept { *this = std::move(other); }

Recordset& Recordset::operator=(Recordset&& other) noexcept {
  if (this != &other) {
    leaveRow();
    connection_ = std::move(other.connection_);
    table_ = std::move(other.table_);
    names_ = std::move(other.names_);
    rows_ = std::move(other.rows_);
    rowids_ = std::move(other.rowids_);
    staged_ = std::move(other.staged_);
    pos_ = other.pos_;
    open_ = other.open_;
    error_ = std::move(other.error_);
    // A moved-from map need not be empty; left-over values would be written again by the other
    // recordset.
    other.staged_.clear();
    other.rows_.clear();
    other.open_ = false;
  }
  return *this;
}

// The first match wins when two columns share a name; -1 means none.
qsizetype Recordset::column(const QString& name) const {
  for (qsizetype i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

bool Recordset::fail(int code, const QString& message) const {
  error_ = Error{code, message};
  return false;
}

bool Recordset::MoveFirst() {
  const bool written = leaveRow();
  pos_ = 0;
  return written;
}

bool Recordset::MoveNext() {
  if (IsEOF())
    return fail(kErrorGeneric, "no current record");
  const bool written = leaveRow();
  ++pos_;
  return written;
}

bool Recordset::MoveLast() {
  const bool written = leaveRow();
  // With no rows this gives -1, and both IsBOF and IsEOF hold.
  pos_ = qsizetype(rows_.size()) - 1;
  return written;
}

bool Recordset::Move(qsizetype n) {
  if (IsEOF() || IsBOF())
    return fail(kErrorGeneric, "no current record");
  const bool written = leaveRow();
  // One step beyond either end is the limit. With 5 rows, from position 3, a move by 4 stops at 5
  // (EOF) and one by -9 at -1 (BOF).
  pos_ = std::clamp<qsizetype>(pos_ + n, -1, qsizetype(rows_.size()));
  return written;
}

QVariant Recordset::Field(const QString& name) const {
  const qsizetype c = column(name);
  if (c < 0) {
    fail(kErrorGeneric, QString("no field \"%1\"").arg(name));
    return {};
  }
  if (IsBOF() || IsEOF()) {
    fail(kErrorGeneric, "no current record");
    return {};
  }
  const auto staged = staged_.find(c);
  return staged != staged_.end() ? staged->second : rows_[size_t(pos_)][size_t(c)];
}

bool Recordset::SetField(const QString& name, const QVariant& value) {
  const qsizetype c = column(name);
  if (c < 0)
    return fail(kErrorGeneric, QString("no field \"%1\"").arg(name));
  if (IsBOF() || IsEOF())
    return fail(kErrorGeneric, "no current record");
  if (table_.isEmpty() || !connection_)
    return fail(kErrorGeneric, "the recordset cannot be updated");
  staged_[c] = value;
  return true;
}

bool Recordset::Update() { return leaveRow(); }

void Recordset::Close() {
  leaveRow();
  connection_.reset();
  rows_.clear();
  rowids_.clear();
  open_ = false;
}

// Writes the staged fields of the current row; they are dropped either way.
bool Recordset::leaveRow() {
  if (staged_.empty())
    return true;
  // Emptied before the write, so that a failed one is not repeated by the next move.
  const auto staged = std::move(staged_);
  staged_.clear();
  if (!connection_ || IsBOF() || IsEOF())
    return fail(kErrorGeneric, "no current record");
  QStringList sets;
  QVariantList values;
  for (const auto& [c, value] : staged) {
    sets << quotedName(names_[c]) + " = ?";
    values << value;
  }
  // The rowid comes last to match the final "?": update "Items" set "Name" = ? where rowid = ?.
  values << rowids_[size_t(pos_)];
  const QString sql =
      QString("update %1 set %2 where rowid = ?").arg(quotedName(table_), sets.join(", "));
  qint64 changed = 0;
  Error e;
  if (!connection_->Execute(sql, values, &e, &changed))
    return fail(e.code, e.message);
  if (changed != 1)
    return fail(kErrorGeneric, "the row no longer exists");
  // The copy changes only after the table has, so it never shows a value that was refused.
  for (const auto& [c, value] : staged)
    rows_[size_t(pos_)][size_t(c)] = value;
  return true;
}

} // namespace db
