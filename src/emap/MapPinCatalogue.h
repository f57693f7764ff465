#pragma once
// The pin icon catalogue "MapPinCfg.xml": the icon files in catalogue order, the icon given to new
// pins and their label colour. The catalogue and the icons lie in one folder, the skin's "MapPin"
// folder (MapPinFolder), for pins loaded, dropped or picked alike.

#include <QString>
#include <QStringList>

// The folder of the catalogue and the pin icons, ending with '/'.
QString MapPinFolder();

struct MapPinCatalogue {
  int count = 0;        // "count" as read
  QStringList names;    // the "name" of each "Pin", in document order
  int defaultIndex = 0; // "defaultSel" - 1
  QString defaultColor; // "defaultColor", a colour text

  // Reads the file; a failure ends the reading where it happened and keeps what was read.
  void Load(const QString& path);
  // The icon file of an index; the default icon's, else the first one's, for an index outside the
  // catalogue; "" for an empty catalogue.
  QString IconPath(int index) const;
  bool IsValidIndex(int index) const { return index >= 0 && index < names.size(); }
};
