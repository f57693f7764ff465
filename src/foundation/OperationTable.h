#pragma once
// The operation text table: the descriptions that operation-log entries begin with, by code.
//
// The process-wide table (COperationTable::Global) is loaded once at start-up on the
// user-interface thread, before any worker starts, and is read-only afterwards, so look-ups
// take no lock.

#include "foundation/TextTableFile.h"
#include "platform/WinTypes.h"

#include <QString>

#include <map>

struct OPERATION_ITEM {
  QString macro;
  int code = 0;
  int type = 0; // code / 10000: 1 for 1xxxx, 4 for 4xxxx, 6 for 6xxxx
  QString desp;
};

class COperationTable {
public:
  // Adds the items of the named table file ("OperationTable-en.xml" for an empty name); the
  // first item of a code wins. TRUE when the file was read and the table then holds
  // at least one entry; a file that fails adds nothing and gives FALSE.
  BOOL Load(const QString& fileName);
  // TRUE with out = the description when the code is listed; otherwise FALSE, out unchanged.
  BOOL GetText(int code, QString& out) const;
  int Count() const { return int(items_.size()); }
  // Why the last Load found a file unusable (path and reason), empty when it did not.
  QString LoadProblem() const { return problem_.Text(); }
  const TextTableProblem& LoadFailure() const { return problem_; }
  // Every entry in ascending code order.
  const std::map<int, OPERATION_ITEM>& Items() const { return items_; }

  static COperationTable& Global();

private:
  TextTableProblem problem_;
  std::map<int, OPERATION_ITEM> items_;
};
