#pragma once
// A label in a colour of its own over its parent's skin: only the letters are painted, so the
// skinned background shows around them, and a new text never stands over the old one.

#include "platform/WinTypes.h"

#include <QLabel>

// The value that stands for the system's button-text colour.
inline constexpr COLORREF kSystemButtonText = 0xFFFFFFFF;

class CColorStatic : public QLabel {
  Q_OBJECT

public:
  explicit CColorStatic(QWidget* parent = nullptr);

  void SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  COLORREF m_textColor = kSystemButtonText;
};
