#pragma once
// A small clickable cell that shows a colour or the first frame of an icon strip (three frames
// side by side). Releasing the left button over it posts WM_MAPPIN_ICON_CLICKED (2035) to its
// parent window with its control id and 0. The map's icon picker and the colour picker use it.

#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

class CMapPinStatic : public QWidget {
  Q_OBJECT

public:
  explicit CMapPinStatic(QWidget* parent = nullptr);
  // A visible child with a window text, a rectangle and a control id.
  CMapPinStatic(const QString& text, const QRect& rect, QWidget* parent, int id);

  // Image mode with the strip from the file.
  void SetImage(const QString& path);
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return colour_; }
  bool IsImageMode() const { return imageMode_; }
  bool IsHover() const { return hover_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  COLORREF colour_ = 255;
  QImage strip_;
  bool imageMode_ = false;
  bool hover_ = false;
};
