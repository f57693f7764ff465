#pragma once
// A clickable area of a skinned panel: its four state bitmaps are the crops of the panel's
// skin images under its rectangle, and its presses, clicks and moves go to the panel's hooks
// with the name the skin file gives it.

#include "widgets/BitmapBtn.h"
#include "widgets/SkinBitmaps.h"

class CSkinDialog;

class CSkinButton : public CBitmapBtn {
  Q_OBJECT

public:
  CSkinButton(CSkinDialog* dialog, const QString& name, int index);

  QString Name() const { return m_name; }
  int Index() const { return m_index; }
  // The crops of the four images under the rectangle (in the panel's coordinates).
  void SetSkinImages(const SkinStateImages& images, const QRect& rect);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  CSkinDialog* m_dialog;
  QString m_name;
  int m_index;
};
