/*
 * Reads skin entries by cutting fields off the front of a text. NextSkinField shortens the value
 * it is given, so the parsers must call it in the file's field order, even for fields they drop.
 */
#include "widgets/SkinEntry.h"

#include "foundation/IniReader.h"
#include "foundation/LeadingNumber.h"
#include "foundation/ListFields.h"

namespace {

const QString kRgbOpen = QStringLiteral("RGB(");

// "r,g,b" between the parentheses as a colour value in decimal; each part keeps its low byte.
QString rgbField(const QString& inner) {
  // "255,128,0" becomes 255 + 128 x 256 = "33023".
  const int red = LeadingDecimal(GetListField(',', 0, inner));
  const int green = LeadingDecimal(GetListField(',', 1, inner));
  const int blue = LeadingDecimal(GetListField(',', 2, inner));
  return QString::number(RGB(red, green, blue));
}

} // namespace

QString NextSkinField(QString& value) {
  QString field;
  // Handled apart because the commas inside the parentheses would otherwise end the field.
  if (value.startsWith(kRgbOpen)) {
    const qsizetype close = value.indexOf(QLatin1Char(')'));
    const qsizetype end = close < 0 ? value.size() : close;
    field = rgbField(value.mid(kRgbOpen.size(), end - kRgbOpen.size()));
    // Skips the ")" and the comma after it: "RGB(1,2,3),0,10" leaves "0,10". Without a ")" the
    // whole value is used up.
    value = close < 0 ? QString() : value.mid(close + 2);
  } else {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    field = comma < 0 ? value : value.left(comma);
    value = comma < 0 ? QString() : value.mid(comma + 1);
  }
  value = value.trimmed();
  return field;
}

LayoutRect NextSkinRect(QString& value) {
  LayoutRect r;
  r.left = LeadingDecimal(NextSkinField(value));
  r.top = LeadingDecimal(NextSkinField(value));
  r.right = LeadingDecimal(NextSkinField(value));
  r.bottom = LeadingDecimal(NextSkinField(value));
  return r;
}

SkinButtonEntry ParseSkinButtonEntry(QString value) {
  SkinButtonEntry entry;
  entry.name = NextSkinField(value);
  NextSkinField(value); // reserved
  entry.rect = NextSkinRect(value);
  entry.toolTip = NextSkinField(value);
  entry.toggle = NextSkinField(value).startsWith(QLatin1Char('T')) ? TRUE : FALSE;
  return entry;
}

SkinLabelEntry ParseSkinLabelEntry(QString value) {
  SkinLabelEntry entry;
  entry.name = NextSkinField(value);
  NextSkinField(value); // reserved
  // Both colour forms arrive as decimal text, so one conversion serves them.
  entry.color = COLORREF(LeadingDecimal(NextSkinField(value)));
  NextSkinField(value); // reserved
  entry.rect = NextSkinRect(value);
  entry.text = NextSkinField(value);
  return entry; // two reserved fields follow
}

QStringList ReadSkinEntries(const QString& iniPath, const QString& section) {
  const CIniReader reader(iniPath);
  QStringList keys;
  reader.GetKeyNames(keys, section);
  QStringList entries;
  // With the keys 1, 2 and 5, n is 3: keys 1 to 3 are tried and 5 is not read.
  for (qsizetype i = 1; i <= keys.size(); ++i) {
    const QString value = reader.GetString(section, QString::number(i), QString());
    if (!value.isEmpty())
      entries.append(value);
  }
  return entries;
}
