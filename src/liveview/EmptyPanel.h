#pragma once
// The place of a main-screen panel that is not built yet: a plain filled panel named after its class,
// so the main screen's layout stands and tests can find it.

#include <QColor>
#include <QPalette>
#include <QWidget>

inline void MakeEmptyPanel(QWidget* panel, const char* className, QColor fill) {
  panel->setObjectName(QString::fromLatin1(className));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, fill);
  panel->setPalette(palette);
}
