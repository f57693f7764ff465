#pragma once
// Helpers that fill and open list, tree and combo widgets.

#include "platform/WinTypes.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

struct ListColumn {
  QString title;
  int width = 0;
};
// "title,width;title,width..." in order; the walk ends where no further comma is found.
QList<ListColumn> ParseListColumns(const QString& spec);
// Inserts each column at the next index, left-aligned; FALSE as soon as an insertion fails.
// The list control decides what inserting means: insert(index, column) returns false on failure.
BOOL InsertListColumns(const QString& spec,
                       const std::function<bool(int, const ListColumn&)>& insert);
BOOL InsertListColumns(const QString& spec, QTreeWidget* list);

// Expands the item and every item below it. Nothing for a null item.
void ExpandTreeItems(QTreeWidget* tree, QTreeWidgetItem* item);

// Adds each comma-separated item, the last one too.
void FillComboFromList(const QString& items, QComboBox* combo);
