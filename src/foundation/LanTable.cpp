/*
 * Fills a map from text number to item out of a table file and answers look-ups from it. Load can
 * run several times and adds to what is there; GetLanText reads the one shared table.
 */
#include "foundation/LanTable.h"

#include "foundation/TextTableFile.h"

BOOL CLanTable::Load(const QString& fileName) {
  problem_ = {};
  const bool read = ReadTextTable(
      fileName, "LanTable-en.xml",
      [this](TextTableItem&& item) {
        // try_emplace leaves an existing code alone, which is what makes the first item win, also
        // across several loads.
        items_.try_emplace(item.code,
                           TEXT_ITEM{std::move(item.macro), item.code, std::move(item.desp)});
      },
      &problem_);
  // A file that failed leaves the entries loaded before as they were, and says so.
  return read && !items_.empty() ? TRUE : FALSE;
}

BOOL CLanTable::Lookup(int id, QString& out) const {
  const auto it = items_.find(id);
  if (it == items_.end())
    return FALSE;
  // out is written only on a hit, so a caller can preset a fallback text.
  out = it->second.desp;
  return TRUE;
}

CLanTable& CLanTable::Global() {
  static CLanTable table;
  return table;
}

QString GetLanText(int id) {
  QString text;
  CLanTable::Global().Lookup(id, text);
  return text;
}
