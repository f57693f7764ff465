#pragma once
// A button that shows a colour swatch, or the left third of a picture in its place, inside a
// sunken frame, with a small drop-down mark in its lower right corner.

#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QImage>

class CColorBtn : public QAbstractButton {
  Q_OBJECT

public:
  explicit CColorBtn(QWidget* parent = nullptr);

  // Picture mode with the picture from the file (none when it does not load).
  void SetImage(const QString& path);
  // Colour mode; a picture stays loaded until the next SetImage.
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return colour_; }
  bool IsPictureMode() const { return usePicture_; }
  bool HasPicture() const { return !picture_.isNull(); }

  // The button's look at its size: what the paint event copies to the screen.
  QImage DrawItem() const;
  QSize sizeHint() const override { return {60, 24}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  COLORREF colour_ = 0x0000FF;
  QImage picture_;
  bool usePicture_ = false;
};
