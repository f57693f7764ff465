/*
 * Reads the pin icon catalogue from XML and turns an icon index into a file path. Load stops at
 * the first missing value and keeps the fields filled so far, so IconPath copes with an empty name
 * list or a default index outside it.
 */
#include "emap/MapPinCatalogue.h"

#include "foundation/XmlDom.h"
#include "widgets/SkinLayout.h"

#include <QFileInfo>

namespace {
QString Attribute(CXmlDocument& doc, int element, const QString& name) {
  return doc.GotoElement(element) ? doc.GetAttribute(name) : QString();
}
} // namespace

QString MapPinFolder() { return Skin::Folder() + QStringLiteral("MapPin/"); }

void MapPinCatalogue::Load(const QString& path) {
  CXmlDocument doc;
  if (!LoadXmlDocument(doc, true, path.toUtf8()))
    return;
  const int root = FindFirstElementByTag(doc, QStringLiteral("MapPin"));
  if (!root)
    return;
  const QString countText = Attribute(doc, root, QStringLiteral("count"));
  bool ok = false;
  count = countText.toInt(&ok);
  if (!ok)
    return;
  const QString selected = Attribute(doc, root, QStringLiteral("defaultSel"));
  if (selected.isEmpty())
    return;
  // The catalogue counts from 1, names from 0: "3" gives index 2. Text that is no number gives 0 -
  // 1 = -1, which IconPath replaces by 0.
  defaultIndex = selected.toInt() - 1;
  defaultColor = Attribute(doc, root, QStringLiteral("defaultColor"));
  const QList<int> pins = FindElementsByTag(doc, QStringLiteral("Pin"));
  for (int i = 0; i < count && i < pins.size(); ++i) {
    const QString name = Attribute(doc, pins[i], QStringLiteral("name"));
    if (name.isEmpty())
      return;
    // An icon is a file of the pin folder, whatever path the catalogue writes.
    names << QFileInfo(name).fileName();
  }
}

QString MapPinCatalogue::IconPath(int index) const {
  if (names.isEmpty())
    return QString();
  // With 4 names and defaultIndex 2, index 9 gives names[2].
  if (!IsValidIndex(index))
    index = IsValidIndex(defaultIndex) ? defaultIndex : 0;
  return MapPinFolder() + names[index];
}
