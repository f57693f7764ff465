#include "foundation/LanTable.h"

#include "foundation/TextTableFile.h"
#include "platform/Format.h"

BOOL CLanTable::Load(const QString& fileName) {
  problem_ = {};
  const bool read = ReadTextTable(
      fileName, "LanTable-en.xml",
      [this](TextTableItem&& item) {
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

QString LAN_TEXT::Text() const {
  if (id == 0)
    return plain;
  std::vector<FormatArg> list;
  list.reserve(args.size());
  for (const LAN_TEXT& arg : args)
    list.emplace_back(arg.Text());
  // A reason is never empty, where empty means "no reason": without its text the number stands.
  QString format = GetLanText(id);
  if (format.isEmpty()) {
    format = QStringLiteral("[%1]").arg(id);
    for (size_t i = 0; i < list.size(); ++i)
      format += QStringLiteral(" %s");
  }
  QString text = FormatArgs(format, list.data(), list.size());
  if (!plain.isEmpty())
    text += QStringLiteral(" (%1)").arg(plain);
  return text;
}
