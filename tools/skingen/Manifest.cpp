/*
 * Reads the skin's JSON description into plain lists of images, INI files and texts, and writes an
 * INI entry back out as bytes. LoadManifest parses the file once and hands each array element to a
 * reader for its kind; the lists keep the order of the JSON. Absent fields are not reported here
 * but become empty strings or zero sizes, so checking them is left to the code that uses an entry.
 */
#include "Manifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The name must match exactly, including case; the first match wins and null means there is none.
// The pointer leads into the inis list, so it is valid only while that list stays unchanged.
const IniEntry* Manifest::ini(const QString& file) const {
  for (const IniEntry& entry : inis)
    if (entry.file == file)
      return &entry;
  return nullptr;
}

namespace {

ImageEntry readImage(const QJsonObject& o) {
  ImageEntry e;
  e.file = o.value("file").toString();
  e.kind = o.value("kind").toString();
  e.style = o.value("style").toString();
  const QJsonArray size = o.value("size").toArray();
  // A missing size reads as 0 x 0, which RenderSkinImage rejects with "no size".
  e.size = QSize(size.at(0).toInt(), size.at(1).toInt());
  e.glyph = o.value("glyph").toString();
  e.text = o.value("text").toString();
  e.source = o.value("source").toString();
  e.state = o.value("state").toString();
  const QJsonObject glyphs = o.value("glyphs").toObject();
  for (auto it = glyphs.begin(); it != glyphs.end(); ++it)
    e.glyphs.insert(it.key(), it.value().toString());
  return e;
}

IniEntry readIni(const QJsonObject& o) {
  IniEntry e;
  e.file = o.value("file").toString();
  for (const QJsonValue& s : o.value("sections").toArray()) {
    IniSection section;
    section.name = s.toObject().value("name").toString();
    // Each key is a two-element array, name then value. A list instead of a map keeps the order
    // and any repeated names.
    for (const QJsonValue& k : s.toObject().value("keys").toArray())
      section.keys.append({k.toArray().at(0).toString(), k.toArray().at(1).toString()});
    e.sections.append(section);
  }
  return e;
}

} // namespace

bool LoadManifest(const QString& path, Manifest* manifest, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
  if (doc.isNull()) {
    *error = QStringLiteral("%1: %2 at offset %3").arg(path, parse.errorString()).arg(parse.offset);
    return false;
  }
  const QJsonObject root = doc.object();
  // Entries are appended, so a manifest that already holds some keeps them.
  for (const QJsonValue& v : root.value("images").toArray())
    manifest->images.append(readImage(v.toObject()));
  for (const QJsonValue& v : root.value("ini").toArray())
    manifest->inis.append(readIni(v.toObject()));
  for (const QJsonValue& v : root.value("texts").toArray()) {
    QString text;
    // Every line gets a line feed, the last one too.
    for (const QJsonValue& line : v.toObject().value("lines").toArray())
      text += line.toString() + QStringLiteral("\n");
    manifest->texts.append({v.toObject().value("file").toString(), text});
  }
  return true;
}

QByteArray IniText(const IniEntry& ini) {
  QByteArray out;
  for (const IniSection& section : ini.sections) {
    out += "[" + section.name.toUtf8() + "]\r\n";
    for (const auto& [key, value] : section.keys)
      out += key.toUtf8() + "=" + value.toUtf8() + "\r\n";
    // An empty line closes each section, also the last.
    out += "\r\n";
  }
  return out;
}
