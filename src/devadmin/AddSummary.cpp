/*
 * Turns the fates of a batch of devices into one text by scanning the row list once per entry of
 * kFateTexts, so the lines follow that table and not the order of the rows.
 */
#include "devadmin/AddSummary.h"

#include "foundation/LanTable.h"
#include "platform/Format.h"

#include <QStringList>

#include <array>

namespace {

constexpr std::array kFateTexts{
    std::pair{RowFate::Added, 13700},       std::pair{RowFate::AlreadyThere, 13701},
    std::pair{RowFate::Moved, 13702},       std::pair{RowFate::Refused, 13703},
    std::pair{RowFate::ToManualAdd, 13704}, std::pair{RowFate::NotTried, 13705},
};

// A reason is a sentence of its own; inside the list it loses its full stop.
QString Clause(QString text) {
  text = text.trimmed();
  while (text.endsWith(u'.') || text.endsWith(u'。'))
    text.chop(1);
  return text;
}

} // namespace

QString AddSummaryText(const QList<ROW_FATE>& rows) {
  QStringList lines;
  for (const auto& [fate, textId] : kFateTexts) {
    QStringList items;
    // Rows A (Added), B (Refused, "Busy.") and C (Added) give one line for "A, C" and a second for
    // "B (Busy)"; refused rows are parted by semicolons because a reason may hold commas.
    for (const ROW_FATE& row : rows)
      if (row.fate == fate)
        items << (row.reason.isEmpty()
                      ? row.device
                      : QStringLiteral("%1 (%2)").arg(row.device, Clause(row.reason)));
    if (!items.isEmpty())
      lines << FormatText(
          GetLanText(textId),
          items.join(fate == RowFate::Refused ? QStringLiteral("; ") : QStringLiteral(", ")));
  }
  return lines.join(u'\n');
}
