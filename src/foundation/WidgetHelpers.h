#pragma once
// Helpers that fill and open list, tree and combo widgets.

#include "platform/WinTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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

// Column widths that cut no heading: each width at least its heading's, and where that makes the
// whole wider than room, the columns with space beyond their heading give it back, the most first.
std::vector<int> WidthsFittingHeadings(std::vector<int> widths, const std::vector<int>& headings,
                                       int room);
// Applies that to a list; room 0 means the list's own width inside its frame. A column's least
// width may also be set by the widest text it is to show (widest, by column; empty: none).
void FitColumnsToHeadings(QTreeWidget* list, int room = 0, const QStringList& widest = {});

// Expands the item and every item below it. Nothing for a null item.
void ExpandTreeItems(QTreeWidget* tree, QTreeWidgetItem* item);

// Adds each comma-separated item, the last one too.
void FillComboFromList(const QString& items, QComboBox* combo);
