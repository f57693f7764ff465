#pragma once
// The entries of a skin dialog's INI file: section "BUTTONINFO" lists its skin buttons and
// section "TEXTINFO" its skin labels, under the keys "1" to "n", one comma-separated entry each.
//
//   button: name, reserved, left, top, right, bottom, tool tip, type ("T..." makes a toggle)
//   label:  name, reserved, colour, reserved, left, top, right, bottom, text, reserved, reserved
//
// A colour is a decimal colour value (red + 256 x green + 65536 x blue) or "RGB(r,g,b)".

#include "widgets/SkinLayout.h"

#include "platform/WinTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Cuts the first field off the value and returns it. A value that begins with "RGB(" (exact
// case) gives the colour's decimal number and loses everything to the ")" and the character
// after it; otherwise the field runs to the first comma, which goes with it. What remains is
// trimmed. A used-up value gives empty fields. Values of any length are handled.
QString NextSkinField(QString& value);
// Four fields read as decimal numbers (blanks and a sign allowed, no digits is 0).
LayoutRect NextSkinRect(QString& value);

struct SkinButtonEntry {
  QString name;
  LayoutRect rect;
  QString toolTip;
  BOOL toggle = FALSE;
};

struct SkinLabelEntry {
  QString name;
  COLORREF color = 0;
  LayoutRect rect;
  QString text;
};

SkinButtonEntry ParseSkinButtonEntry(QString value);
SkinLabelEntry ParseSkinLabelEntry(QString value);

// The entries of a section in key order: keys "1" to "n", where n is the number of keys the
// section holds whatever their names; absent or empty values are skipped.
QStringList ReadSkinEntries(const QString& iniPath, const QString& section);
