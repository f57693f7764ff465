/*
 * Fills a map from an XML text table and answers look-ups by code; loading writes the map without
 * a lock, so it has to be finished before other threads look up.
 */
#include "foundation/OperationTable.h"

#include "foundation/TextTableFile.h"

BOOL COperationTable::Load(const QString& fileName) {
  problem_ = {};
  const bool read = ReadTextTable(
      fileName, "OperationTable-en.xml",
      [this](TextTableItem&& item) {
        // Integer division gives the type: code 40012 has type 4.
        items_.try_emplace(item.code, OPERATION_ITEM{std::move(item.macro), item.code,
                                                     item.code / 10000, std::move(item.desp)});
      },
      &problem_);
  // A file that failed leaves the entries loaded before as they were, and says so.
  return read && !items_.empty() ? TRUE : FALSE;
}

BOOL COperationTable::GetText(int code, QString& out) const {
  const auto it = items_.find(code);
  if (it == items_.end())
    return FALSE;
  out = it->second.desp;
  return TRUE;
}

COperationTable& COperationTable::Global() {
  static COperationTable table;
  return table;
}
