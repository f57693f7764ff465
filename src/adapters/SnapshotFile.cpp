/*
 * Chooses a snapshot's path and picture format from the name's suffix, or from the mode if that
 * suffix cannot be written.
 */
#include "adapters/SnapshotFile.h"

#include <QFileInfo>
#include <QImageWriter>

SnapshotTarget SnapshotTargetFor(const QString& file, int mode) {
  const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
  if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
    return {file, suffix == "jpeg" ? QByteArray("jpg") : suffix};
  // With mode 1, "shot.v2" becomes "shot.v2.bmp": the unknown suffix is kept.
  const QByteArray own = mode == 1 ? "bmp" : "jpg";
  return {file + '.' + QString::fromLatin1(own), own};
}
