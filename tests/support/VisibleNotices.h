#pragma once
// The message boxes on the screen: notices that wait for nobody stay there until answered.

#include "widgets/MyMessageBox.h"

#include <QApplication>
#include <QList>

inline QList<MyMessageBox*> VisibleNotices() {
  QList<MyMessageBox*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible())
      shown << box;
  return shown;
}
