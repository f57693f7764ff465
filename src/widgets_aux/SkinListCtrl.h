#pragma once
// A report list in the dark skin: an owner-painted header, rows striped in two greys (also below
// the last item, down to the page), and two bitmap scroll bars beside it in place of its own.
//
// The bars are windows of the list's parent, placed against the list's right and bottom edges
// whenever the list is sized, and shown and hidden with it. They scroll the list through Scroll
// (line and page steps) and ScrollPixels, and follow its scroll position and range.

#include "platform/WinTypes.h"
#include "widgets/ReportListCtrl.h"

#include <QPointer>

class CSkinHeaderCtrl;
class CSkinHorizontalScrollbar;
class CSkinVerticalScrollbar;

// Scroll steps, up or left and down or right.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_LINELEFT = SB_LINEUP;
inline constexpr int SB_LINERIGHT = SB_LINEDOWN;
inline constexpr int SB_PAGELEFT = SB_PAGEUP;
inline constexpr int SB_PAGERIGHT = SB_PAGEDOWN;

class CSkinListCtrl : public ReportListCtrl {
  Q_OBJECT

public:
  static constexpr COLORREF kEvenRowColour = RGB(180, 180, 180);
  static constexpr COLORREF kOddRowColour = RGB(160, 160, 160);
  static constexpr int kBarThickness = 12;
  static constexpr int kBarCtrlId = 0xFFFF;

  explicit CSkinListCtrl(QWidget* parent = nullptr);
  ~CSkinListCtrl() override;

  // Replaces every column by the "title,width;title,width..." pairs; 0 as soon as a column
  // cannot be inserted (the columns before it stay).
  BOOL SetHeadings(const QString& spec) override;
  void PositionScrollBars();

  CSkinHeaderCtrl* GetSkinHeader() const;
  CSkinVerticalScrollbar* GetVerticalBar() const;
  CSkinHorizontalScrollbar* GetHorizontalBar() const;

  // Vertically in rows, horizontally in pixels.
  int GetScrollPos(Qt::Orientation orientation) const;
  int GetScrollLimit(Qt::Orientation orientation) const;
  void Scroll(Qt::Orientation orientation, int step);
  // Scrolls by pixels; vertically by as many whole rows as the pixels cover.
  void ScrollPixels(int dx, int dy);
  // The height of item 0; 0 without items.
  int GetItemHeight() const;
  int GetCountPerPage() const;
  // The stripe of row i in the list's viewport, also for rows past the last item.
  QRect RowBand(int row) const;
  static COLORREF RowColour(int row) { return row % 2 == 0 ? kEvenRowColour : kOddRowColour; }

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void Attach();
  void UpdateThumbs();
  int RowHeight() const;

  QPointer<CSkinVerticalScrollbar> vertical_;
  QPointer<CSkinHorizontalScrollbar> horizontal_;
};
