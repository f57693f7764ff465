#pragma once
// The file format shared by the language and the operation text tables: an XML document whose
// root "Table" holds "Item" elements with the attributes "macro", "code" and "desp".
//
// A table file is looked for in the program folder, then in the resource folder; a name with a
// folder part is relative to those folders. A table of the program folder that cannot be read, or
// holds no item, gives way to the resource folder's table of that name; a table that cannot be read
// there either (or that exists nowhere) gives way to the default table, so that an operator's
// broken copy never leaves the program without texts.

#include <QString>

#include <functional>

struct TextTableItem {
  QString macro;
  int code = 0; // "code" read as the C runtime reads a long: no digits give 0
  QString desp;
};

// The first table file that could not be read, and which one took its place.
struct TextTableProblem {
  QString path;        // empty when no file failed
  int line = 0;        // the line where the file stops being a table; 0 when no line is to blame
  QString reason;      // what is wrong there
  QString usedInstead; // the file whose texts are used; empty when none could be read
  // "path: line n: reason", or "" when no file failed.
  QString Text() const;
};

// Calls add for each Item in file order. Returns false when no file could be read: missing,
// unreadable, not well-formed or not rooted in "Table" (nothing of such a file is passed on, even
// what could be read). An empty name means defaultName. *problem, when given, receives the first
// file that failed, also when another then took its place.
bool ReadTextTable(const QString& name, const QString& defaultName,
                   const std::function<void(TextTableItem&&)>& add,
                   TextTableProblem* problem = nullptr);
