#pragma once
// Where a snapshot is written and in which picture format: the data follows the name where this
// program can write the kind the name says; otherwise the name follows the data, which takes the
// mode's kind (mode 1: BMP, else JPEG) and its extension after the name asked for.

#include <QByteArray>
#include <QString>

struct SnapshotTarget {
  QString path;
  QByteArray format; // as QImageWriter names it
};

SnapshotTarget SnapshotTargetFor(const QString& file, int mode);
