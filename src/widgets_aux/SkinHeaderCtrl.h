#pragma once
// The column header of the skinned list, painted entirely by itself: a band of bitmap 123 on
// RGB(76,85,118), each column framed by the edge bitmaps (125 left of the first column in display
// order, a two-pixel separator before every other one, 121 at every right edge), and its title
// in white, centred on one line and cut with an ellipsis.

#include "widgets/CheckHeadCtrl.h"

#include <QImage>

class CSkinHeaderCtrl : public CCheckHeadCtrl {
  Q_OBJECT

public:
  static constexpr int kHeight = 21;
  static constexpr QRgb kBackground = qRgb(76, 85, 118);

  explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // The face of the titles: "Sevenet 7", or a plain sans face where it is not installed.
  static QFont TitleFont();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void PaintColumn(QPainter* painter, int logicalIndex) const;

  QImage rightEdge_, band_, firstEdge_;
};
