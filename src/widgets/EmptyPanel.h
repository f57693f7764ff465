#pragma once
// The places of panels and dialogs that are not built yet: a plain filled panel, or an empty
// modal dialog, named after its class, so that the layout and the commands that open them stand
// and tests can find them.

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QWidget>

inline void MakeEmptyPanel(QWidget* panel, const char* className, QColor fill) {
  panel->setObjectName(QString::fromLatin1(className));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, fill);
  panel->setPalette(palette);
}

class CEmptyDialog : public QDialog {
public:
  CEmptyDialog(const char* className, const QString& title, QWidget* parent) : QDialog(parent) {
    MakeEmptyPanel(this, className, QColor(236, 239, 244));
    setWindowTitle(title);
    resize(480, 320);
  }
  int DoModal() { return exec(); }
};
