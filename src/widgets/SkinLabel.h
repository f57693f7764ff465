#pragma once
// A text area of a skinned panel: its background is the crop of the panel's main image under
// its rectangle, and its clicks and moves go to the panel's hooks with the name the skin file
// gives it. Labels show no hover state.

#include "widgets/AnimatedLabel.h"
#include "widgets/SkinBitmaps.h"

class CSkinDialog;
class QScrollBar;

class CSkinLabel : public CAnimatedLabel {
  Q_OBJECT

public:
  CSkinLabel(CSkinDialog* dialog, const QString& name, int index);

  QString Name() const { return m_name; }
  int Index() const { return m_index; }
  void SetSkinImage(const QImage& main, const QRect& rect);
  // A vertical scroll bar along the right edge, with the range 0 to 0.
  void AddVerticalScrollBar();
  QScrollBar* VerticalScrollBar() const { return m_scrollBar; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void placeScrollBar();

  CSkinDialog* m_dialog;
  QString m_name;
  int m_index;
  QScrollBar* m_scrollBar = nullptr;
};
