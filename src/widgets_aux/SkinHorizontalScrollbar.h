#pragma once
// The skinned list's horizontal bar, 12 pixels high below the list: left arrow, channel, thumb
// and right arrow from bitmaps 130, 134, 135 and 131 on RGB(76,85,118).

#include "widgets_aux/SkinScrollbar.h"

#include <QImage>

class CSkinHorizontalScrollbar : public CSkinScrollbar {
  Q_OBJECT

public:
  explicit CSkinHorizontalScrollbar(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage left_, right_, channel_, thumbImage_;
};
