#pragma once
// An input surface over another window that draws nothing: the user drags up to four rectangles,
// the hide areas, with the left button, and a click inside an area selects or unselects it. A
// reader (whoever draws or masks the areas, on any thread) reads the list under its lock:
//
//   if (COverlayStatic::LockAreas())
//     for (int i = 0; const HIDEAREA* area = overlay->GetAreaAt(i); ++i)
//       ...;   // the call past the last record releases the lock
//
// The lock is one for the whole process, shared by every overlay. A change that cannot take it
// within a second is dropped.

#include "platform/WinTypes.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <vector>

struct HIDEAREA {
  std::int32_t inUse = 0;    // 1 while the record holds an area
  std::int32_t selected = 0; // 1 while the user has it selected
  COLORREF colour = 0;       // the selection colour, for the reader
  std::int32_t left = 0, top = 0, right = 0,
               bottom = 0; // client coordinates; right, bottom outside
  bool Contains(QPoint p) const {
    return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
  }
};

// Stores an area in a list of at most four records: appended while there are fewer, else in the
// first free record. False when every record is in use.
bool StoreHideArea(std::vector<HIDEAREA>* areas, int left, int top, int right, int bottom);
bool CanStoreHideArea(const std::vector<HIDEAREA>& areas);

class COverlayStatic : public QWidget {
  Q_OBJECT

public:
  static constexpr int kMaxAreas = 4;
  static constexpr DWORD kLockTimeoutMs = 1000;
  static constexpr int kMinAreaSize = 3;
  static constexpr COLORREF kSelectedColour = RGB(255, 255, 128);

  explicit COverlayStatic(QWidget* parent = nullptr);
  ~COverlayStatic() override;

  // The area-list lock: true when taken within the time.
  static bool LockAreas(DWORD timeoutMs = kLockTimeoutMs);
  static void UnlockAreas();

  // The record at the index, in use or not, valid while the lock is held. Past the end: none, and
  // the lock is released.
  const HIDEAREA* GetAreaAt(int index) const;
  // Frees every selected record.
  void DeleteSelectedAreas();
  // Frees every record: 1, or 0 when the lock could not be taken.
  int ClearAreas();

  // The rectangle being dragged (after a drag too small to store, it stays until the next one).
  QRect RubberBand() const { return rubberBand_; }
  bool IsDragging() const { return dragging_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QPoint Confined(QPoint point) const;
  void ToggleSelectionAt(QPoint point);
  void AddArea(const QRect& area);

  QRect rubberBand_;
  bool dragging_ = false;
  std::vector<HIDEAREA> areas_; // never more than kMaxAreas, so records do not move
  QPoint anchor_;
};
