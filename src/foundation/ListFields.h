#pragma once
// Numbers in the values of the layout INI files: "left,top,right,bottom" lists and lists in
// parentheses after a name, such as a colour "name(1,2,3)".

#include "platform/WinTypes.h"

#include <QChar>
#include <QString>

// The index-th field (from 0) of text between separators; the last one runs to the end of the
// text; empty when the text has fewer fields.
QString GetListField(QChar separator, int index, const QString& text);

// The index-th field of a comma-separated list read as a decimal number ("%d"): TRUE when a
// number was read; otherwise *value = 0 and FALSE.
BOOL GetListInt(int index, int* value, const QString& list);

// The same for the list inside the first '(' after the first character of text, up to the
// next ')' (or the end of the text).
BOOL GetParenListInt(int* value, const QString& text, int index);
