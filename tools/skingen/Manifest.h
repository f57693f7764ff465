#pragma once
// The skin manifest: every image and layout INI file of the skin, with what the painters need to
// draw each image. One JSON file holds it all (skin.json beside this file).

#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>

struct ImageEntry {
  QString file;  // relative to the output folder, '/' separated, exact case
  QString kind;  // button, pin, icon, fill, bitmap, skinpanel
  QString style; // the painter of that kind
  QSize size;    // of one frame for strips, of the whole image otherwise
  QString glyph;
  QString text;
  QString source;                // skinpanel: the INI file whose buttons it paints
  QString state;                 // skinpanel: normal, over, down, disabled
  QMap<QString, QString> glyphs; // skinpanel: button name -> glyph
};

using IniKeys = QList<QPair<QString, QString>>;
struct IniSection {
  QString name;
  IniKeys keys;
};
struct IniEntry {
  QString file;
  QList<IniSection> sections;
};

struct TextEntry {
  QString file;
  QString text;
};

struct Manifest {
  QList<ImageEntry> images;
  QList<IniEntry> inis;
  QList<TextEntry> texts;

  const IniEntry* ini(const QString& file) const;
};

// Reads the manifest; false with a reason when the file is missing or malformed.
bool LoadManifest(const QString& path, Manifest* manifest, QString* error);
// The INI file's text: sections and keys in manifest order, CR LF line ends.
QByteArray IniText(const IniEntry& ini);
