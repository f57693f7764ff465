#pragma once
// The rows of one query, walked as an ADO recordset: BOF and EOF, MoveFirst, MoveNext, MoveLast,
// Move, and fields by column name (names compare without regard to case, as Jet's did).
//
// The rows are a copy taken when the query ran. A field assignment stays with the current row and
// is written to the table when the cursor leaves the row (a move, Update, Close or the end of the
// recordset), as the original's provider did. Only a query of the form "select * from <table>
// ..." can be edited; the row is found again by its rowid. A failed write-back is kept in
// LastError and makes the move return false.

#include "platform/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace db {

class Connection;

class Recordset {
public:
  Recordset() = default; // closed and empty
  ~Recordset();
  Recordset(Recordset&& other) noexcept;
  Recordset& operator=(Recordset&& other) noexcept;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  bool IsOpen() const { return open_; }
  bool IsBOF() const { return rows_.empty() || pos_ < 0; }
  bool IsEOF() const { return rows_.empty() || pos_ >= qsizetype(rows_.size()); }
  qsizetype RecordCount() const { return qsizetype(rows_.size()); }
  const QStringList& FieldNames() const { return names_; }
  bool HasField(const QString& name) const { return column(name) >= 0; }

  bool MoveFirst();
  bool MoveNext();
  bool MoveLast();
  // Moves n rows from the current one (ADO's Move without a bookmark); past either end is EOF.
  bool Move(qsizetype n);

  // The field of the current row; NULL (an invalid QVariant) when there is no current row or no
  // such column, which LastError then tells.
  QVariant Field(const QString& name) const;
  // Stages a new value for the current row's field.
  bool SetField(const QString& name, const QVariant& value);
  // Writes the staged values of the current row now.
  bool Update();
  void Close();

  const Error& LastError() const { return error_; }

private:
  friend class Connection;
  qsizetype column(const QString& name) const;
  bool leaveRow();
  bool fail(int code, const QString& message) const;

  std::shared_ptr<Connection> connection_;
  QString table_; // set when the rows can be written back
  QStringList names_;
  std::vector<std::vector<QVariant>> rows_;
  std::vector<qint64> rowids_;
  std::map<qsizetype, QVariant> staged_;
  qsizetype pos_ = 0;
  bool open_ = false;
  mutable Error error_;
};

} // namespace db
