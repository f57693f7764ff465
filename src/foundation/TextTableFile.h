#pragma once
// The file format shared by the language and the operation text tables: an XML document whose
// root "Table" holds "Item" elements with the attributes "macro", "code" and "desp".
//
// A table file is looked for in the program folder, then in the resource folder; a name with a
// folder part is relative to those folders.

#include <QString>

#include <functional>

struct TextTableItem {
  QString macro;
  int code = 0; // "code" read as the C runtime reads a long: no digits give 0
  QString desp;
};

// Calls add for each Item in file order. Returns false when the file is missing, unreadable, not
// well-formed or not rooted in "Table": nothing is then passed on, even what could be read. An
// empty name means defaultName.
bool ReadTextTable(const QString& name, const QString& defaultName,
                   const std::function<void(TextTableItem&&)>& add);
