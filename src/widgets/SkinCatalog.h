#pragma once
// Every name the system asks of its skin: the images, the layout files with their keys, and the
// skin controls that bitmap-skinned panels address by name. Panels take their names from here,
// and a test holds the shipped skin against it, so a missing file or key (or a case slip, which
// matters on Linux) shows before any panel runs.

#include "widgets/SkinLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class SkinImageKind {
  ButtonStrip, // four frames: normal, hover, pressed or checked, disabled
  Picture,
  Bitmap,
};

struct SkinImage {
  QString path; // below the skin folder, '/'-separated
  SkinImageKind kind;
};

struct SkinKey {
  QString section;
  QString key;
};

struct SkinLayoutFile {
  QString file; // below the skin folder's "main/"
  LayoutMode mode;
  QStringList controls; // keys of "WND_POSTION"
  QList<SkinKey> values;
  bool skinDialog = false; // carries "Screen" images, "BUTTONINFO" and "TEXTINFO"
  QStringList buttons;     // skin buttons addressed by name
  QStringList labels;      // skin labels addressed by name
};

const QList<SkinImage>& SkinImages();
const QList<SkinLayoutFile>& SkinLayoutFiles();
