#pragma once
// The dialog frame of the console look: a frameless dialog that draws its own edge and a caption
// strip with its window title, and is dragged by that strip. A window manager's frame would look
// different on every desktop and is missing on a bare X server; this one is the same everywhere.
// Its close button dismisses the dialog as Esc does.

#include "widgets/SkinPalette.h"

#include <QDialog>
#include <QPoint>

class QToolButton;

class CFramedDialog : public QDialog {
  Q_OBJECT

public:
  static constexpr int kCaptionHeight = SkinPalette::CaptionHeight;

  explicit CFramedDialog(QWidget* parent = nullptr);

  // The area below the caption strip, inside the edge, where the dialog's controls stand.
  QRect ClientArea() const;
  // The caption strip.
  QRect CaptionArea() const;
  // Places the dialog in the middle of the window.
  void CentreOver(const QWidget* window);
  // Takes a page as the dialog's whole content: the dialog takes the page's size around it, and
  // the page fills the client area from then on.
  void SetContent(QWidget* page);

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QToolButton* close_ = nullptr;
  QWidget* content_ = nullptr;
  bool dragging_ = false;
  QPoint grab_;
};
