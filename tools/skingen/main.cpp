// Paints the skin: every image of the manifest and its layout INI files, into OUT/SkinVorn/ and
// the other folders the manifest names. Same manifest, same bytes: no time stamps, fixed fonts.
//
// usage: vz_skingen MANIFEST OUT

#include "Manifest.h"
#include "Painters.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace {

// QSaveFile writes to a temporary file and only commit() puts it at the path, so a short or failed
// write leaves an earlier file there untouched.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  return true;
}

// The writer picks the image format from the suffix of the path, so an entry's file name also
// decides its encoding.
bool writeImage(const QString& path, const QImage& image, QString* error) {
  QDir().mkpath(QFileInfo(path).path());
  QImageWriter writer(path);
  if (!writer.write(image)) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    return false;
  }
  return true;
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const QString& error) {
  std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  // Must come before the QGuiApplication, which loads its platform plugin on construction;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3)
    return fail(QStringLiteral("usage: vz_skingen MANIFEST OUT"));
  Manifest manifest;
  QString error;
  if (!LoadManifest(args[1], &manifest, &error))
    return fail(error);
  const QDir out(args[2]);
  // The first failure ends the run; files written before it stay in OUT.
  for (const ImageEntry& entry : manifest.images) {
    const QImage image = RenderSkinImage(entry, manifest, &error);
    // A null image skips writeImage, so the painter's reason in error is the one printed.
    if (image.isNull() || !writeImage(out.filePath(entry.file), image, &error))
      return fail(error);
  }
  for (const IniEntry& ini : manifest.inis)
    if (!writeFile(out.filePath(ini.file), IniText(ini), &error))
      return fail(error);
  for (const TextEntry& text : manifest.texts)
    if (!writeFile(out.filePath(text.file), text.text.toUtf8(), &error))
      return fail(error);
  return 0;
}
