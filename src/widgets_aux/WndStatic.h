#pragma once
// A static text that takes the keyboard focus when clicked and shows it by darkening its
// background: RGB(18,18,18) while focused, RGB(90,90,90) otherwise; the text is black.

#include "platform/WinTypes.h"

#include <QLabel>

class CWndStatic : public QLabel {
  Q_OBJECT

public:
  static constexpr COLORREF kFocused = RGB(18, 18, 18);
  static constexpr COLORREF kNormal = RGB(90, 90, 90);

  explicit CWndStatic(QWidget* parent = nullptr);

  void SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const { return colour_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  COLORREF colour_ = kNormal;
};
