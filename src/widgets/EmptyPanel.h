#pragma once
// The places of panels and dialogs that are not built yet: a plain filled panel, or an empty
// modal dialog in the dialog frame, named after its class, so that the layout and the commands
// that open them stand and tests can find them.

#include "widgets/FramedDialog.h"
#include "widgets/SkinPalette.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

inline void MakeEmptyPanel(QWidget* panel, const char* className, QRgb fill = SkinPalette::Window) {
  panel->setObjectName(QString::fromLatin1(className));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor(fill));
  panel->setPalette(palette);
}

class CEmptyDialog : public CFramedDialog {
public:
  CEmptyDialog(const char* className, const QString& title, QWidget* parent)
      : CFramedDialog(parent) {
    MakeEmptyPanel(this, className);
    setWindowTitle(title);
    resize(480, 320);
  }
  int DoModal() { return exec(); }
};
