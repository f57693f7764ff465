#pragma once
// The skinned list's vertical bar, 12 pixels wide right of the list: top cap, up arrow, channel,
// thumb, down arrow and bottom cap from bitmaps 254, 245, 139, 140 and 138 on RGB(74,82,107).
// The bottom cap is the top cap turned upside down.

#include "widgets_aux/SkinScrollbar.h"

#include <QImage>

class CSkinVerticalScrollbar : public CSkinScrollbar {
  Q_OBJECT

public:
  explicit CSkinVerticalScrollbar(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage cap_, up_, channel_, down_, thumbImage_;
};
