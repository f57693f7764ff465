/*
 * Fills list headers and combo boxes from delimited texts, fits column widths to their headings,
 * and opens tree branches. The list functions split into a part that works on plain values and a
 * part that applies the result to a QTreeWidget.
 */
#include "foundation/WidgetHelpers.h"

#include "foundation/LeadingNumber.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

QList<ListColumn> ParseListColumns(const QString& spec) {
  QList<ListColumn> columns;
  qsizetype at = 0;
  for (;;) {
    const qsizetype comma = spec.indexOf(',', at);
    if (comma < 0)
      break;
    const qsizetype end = spec.indexOf(';', comma);
    // A negative length makes mid take the rest, which serves the last column. "Name,120;Size,80"
    // gives Name with 120, then Size with 80, where no semicolon is left.
    columns.append({spec.mid(at, comma - at), LeadingDecimal(QStringView(spec).mid(
                                                  comma + 1, end < 0 ? -1 : end - comma - 1))});
    if (end < 0)
      break;
    at = end + 1;
  }
  return columns;
}

BOOL InsertListColumns(const QString& spec,
                       const std::function<bool(int, const ListColumn&)>& insert) {
  if (!insert)
    return FALSE;
  int index = 0;
  for (const ListColumn& column : ParseListColumns(spec))
    if (!insert(index++, column))
      return FALSE;
  return TRUE;
}

BOOL InsertListColumns(const QString& spec, QTreeWidget* list) {
  if (!list)
    return FALSE;
  return InsertListColumns(spec, [list](int index, const ListColumn& column) {
    QTreeWidgetItem* header = list->headerItem();
    // The header grows as needed but is never shrunk, so columns beyond those in the text stay.
    if (index >= list->columnCount())
      list->setColumnCount(index + 1);
    header->setText(index, column.title);
    header->setTextAlignment(index, Qt::AlignLeft | Qt::AlignVCenter);
    list->setColumnWidth(index, column.width);
    return true;
  });
}

std::vector<int> WidthsFittingHeadings(std::vector<int> widths, const std::vector<int>& headings,
                                       int room) {
  int total = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i < headings.size())
      widths[i] = std::max(widths[i], headings[i]);
    total += widths[i];
  }
  // Each pass takes from the column with the most slack, the first one on a tie. Widths 100 and 50
  // over headings 40 and 45 in room 120 exceed it by 30, so the first becomes 70. A pass either
  // reaches the room or uses up one column's slack, so the loop ends; with no slack left the total
  // may stay above room.
  while (total > room) {
    size_t widest = 0;
    int slack = 0;
    for (size_t i = 0; i < widths.size() && i < headings.size(); ++i)
      if (widths[i] - headings[i] > slack) {
        slack = widths[i] - headings[i];
        widest = i;
      }
    if (slack == 0)
      break;
    const int given = std::min(slack, total - room);
    widths[widest] -= given;
    total -= given;
  }
  return widths;
}

void FitColumnsToHeadings(QTreeWidget* list, int room, const QStringList& widest) {
  if (!list)
    return;
  std::vector<int> widths, least;
  const QFontMetrics metrics(list->font());
  const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 6;
  for (int column = 0; column < list->columnCount(); ++column) {
    widths.push_back(list->columnWidth(column));
    const QString text = widest.value(column);
    // The least width is the larger of the header's own hint and the widest text plus its margins;
    // value() gives an empty text for columns past the end of the list.
    least.push_back(std::max(list->header()->sectionSizeHint(column),
                             text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + margin));
  }
  if (room <= 0)
    room = list->width() - 2 * list->frameWidth();
  widths = WidthsFittingHeadings(widths, least, room);
  for (int column = 0; column < int(widths.size()); ++column)
    list->setColumnWidth(column, widths[size_t(column)]);
}

void ExpandTreeItems(QTreeWidget* tree, QTreeWidgetItem* item) {
  if (!item)
    return;
  if (tree)
    tree->expandItem(item);
  else
    item->setExpanded(true);
  // The parent is expanded before its children, and the recursion goes as deep as the tree.
  for (int i = 0; i < item->childCount(); ++i)
    ExpandTreeItems(tree, item->child(i));
}

void FillComboFromList(const QString& items, QComboBox* combo) {
  if (!combo)
    return;
  // Empty parts are kept, so "A,,B" adds three entries with a blank one in the middle.
  for (const QString& item : items.split(','))
    combo->addItem(item);
}
