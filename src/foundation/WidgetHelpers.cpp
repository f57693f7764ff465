#include "foundation/WidgetHelpers.h"

#include "foundation/LeadingNumber.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

QList<ListColumn> ParseListColumns(const QString& spec) {
  QList<ListColumn> columns;
  qsizetype at = 0;
  for (;;) {
    const qsizetype comma = spec.indexOf(',', at);
    if (comma < 0)
      break;
    const qsizetype end = spec.indexOf(';', comma);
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
    if (index >= list->columnCount())
      list->setColumnCount(index + 1);
    header->setText(index, column.title);
    header->setTextAlignment(index, Qt::AlignLeft | Qt::AlignVCenter);
    list->setColumnWidth(index, column.width);
    return true;
  });
}

void ExpandTreeItems(QTreeWidget* tree, QTreeWidgetItem* item) {
  if (!item)
    return;
  if (tree)
    tree->expandItem(item);
  else
    item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i)
    ExpandTreeItems(tree, item->child(i));
}

void FillComboFromList(const QString& items, QComboBox* combo) {
  if (!combo)
    return;
  for (const QString& item : items.split(','))
    combo->addItem(item);
}
