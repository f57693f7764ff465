#pragma once
// A tab strip drawn from bitmaps, for a static control of a dialog. Each tab has a rectangle that
// the owner gives, a normal, a hot and a selected image (RGB(255,0,255) is transparent) and an
// optional 24 x 24 icon. The strip paints over a picture of what lay under it when it first
// painted; later changes there are not seen.
//
// The tab under the mouse is hot (a gap between tabs keeps the last one hot until the mouse
// leaves the strip); a click on a tab other than the selected one selects it and posts
// WM_SKINTAB_SELCHANGE (wParam 0, lParam the tab) to the parent window. Where tabs overlap, the
// lower index wins the mouse and lies on top. Indexes outside 0..count - 1 are ignored.

#include "platform/WinTypes.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <vector>

inline constexpr UINT WM_SKINTAB_SELCHANGE = 1124; // WM_USER + 100

// The first tab (in index order) whose rectangle holds the point; -1 for none.
int SkinTabAt(const std::vector<QRect>& tabs, QPoint point);
// Where a tab's icon goes: x is half the tab's width less 23, measured from the strip's left edge
// rather than the tab's; y is 2 below the tab's top.
QPoint SkinTabIconPosition(const QRect& tab);

class CSkinTab : public QWidget {
  Q_OBJECT

public:
  static constexpr int kIconSize = 24;
  static constexpr int kImageOverhang = 4; // images reach this far below their tab
  static constexpr QRgb kTransparent = qRgb(255, 0, 255);

  explicit CSkinTab(QWidget* parent = nullptr);

  // Discards every tab with its images and icon and makes count empty ones.
  void SetTabCount(int count);
  int GetTabCount() const { return int(tabs_.size()); }
  // Right and bottom lie outside the tab.
  void SetTabRect(int index, int left, int top, int right, int bottom);
  QRect GetTabRect(int index) const;
  // The images from bitmap resources or from files; one that does not load leaves none.
  void SetTabBitmaps(int index, unsigned normalId, unsigned hotId, unsigned selectedId);
  void LoadTabBitmaps(int index, const QString& normal, const QString& hot,
                      const QString& selected);
  void SetTabIcon(int index, const QString& file);

  int GetSelectedTab() const { return selected_; }
  int GetHotTab() const { return hot_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  struct Tab {
    QRect rect;
    QImage normal, hot, selected, icon;
  };
  bool Valid(int index) const { return index >= 0 && index < GetTabCount(); }
  void SetImages(int index, const QImage& normal, const QImage& hot, const QImage& selected);
  std::vector<QRect> Rects() const;
  void TakeSnapshot();
  void PaintTab(QPainter* painter, const Tab& tab, const QImage& image) const;

  std::vector<Tab> tabs_;
  int selected_ = -1;
  int hot_ = -1;
  QImage snapshot_;
  bool snapshotTaken_ = false;
};
