#pragma once
// An overlay over a 400 x 300 window, dragged with the real mouse, and a reader of its areas.

#include "widgets_aux/OverlayStatic.h"

#include <QTest>

#include <vector>

// Every record, copied under the lock the way a reader takes them.
inline std::vector<HIDEAREA> ReadAreas(const COverlayStatic& overlay) {
  std::vector<HIDEAREA> areas;
  if (!COverlayStatic::LockAreas())
    return areas;
  for (int i = 0; const HIDEAREA* area = overlay.GetAreaAt(i); ++i)
    areas.push_back(*area);
  return areas;
}

inline void Drag(COverlayStatic* overlay, QPoint from, QPoint to) {
  QTest::mousePress(overlay, Qt::LeftButton, {}, from);
  QTest::mouseMove(overlay, to);
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
}

inline QRect AreaRect(const HIDEAREA& a) {
  return QRect(QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1));
}
