#pragma once
// A combo box whose items each carry a colour: an item shows a 30-pixel swatch of its colour,
// shaded towards black at the bottom, and its text; the first item's swatch is a strip of all the
// list's colours. An item without a colour of its own shows white.

#include "platform/WinTypes.h"

#include <QComboBox>
#include <QRect>

#include <vector>

// The swatch of an item rectangle.
QRect ColorSwatchRect(const QRect& item);
// Item 0's strip: one segment per item, each 30 / (count - 1) wide, the last cut at the swatch's
// right edge. One item alone fills the swatch.
std::vector<QRect> ColorStripSegments(const QRect& swatch, int count);

struct ColorItemLook {
  COLORREF background, text;
};
// Window colours; a dark background and the complementary text for the focused item; the
// inactive caption text colour for text and swatch while disabled.
ColorItemLook ColorItemColours(bool focus, bool disabled);

class CColorSelectComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit CColorSelectComboBox(QWidget* parent = nullptr);

  // Inserts at position (-1 appends) and returns the new index; -1 when nothing was inserted.
  int AddColor(int position, const QString& text, COLORREF colour, UINT_PTR data = 0);
  // White for an item beyond the table.
  COLORREF ItemColor(int index) const;

  // Paints item index into rect as the list and the box show it.
  void DrawItem(QPainter* painter, const QRect& rect, int index, bool focus) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<COLORREF> colours_;
};
