#pragma once
// A tree that paints its items itself: rows 25 pixels high with a separator line, group rows
// (items with children or without a parent) on a gradient band with an expand button and white
// bold text, a gradient band under the selected row, a grey band under the row of the mouse, and
// a bitmap before an item's text (white is transparent).

#include "platform/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QTreeWidget>

#include <map>
#include <memory>

class CTreeCtrlBT : public QTreeWidget {
  Q_OBJECT

public:
  struct ItemBitmap {
    QTreeWidgetItem* item = nullptr;
    QImage bitmap;
    COLORREF colour = RGB(255, 255, 255);
  };

  static constexpr int kItemHeight = 25;
  static constexpr int kItemGap = 4;
  static constexpr int kButtonSize = 11;

  explicit CTreeCtrlBT(QWidget* parent = nullptr);
  ~CTreeCtrlBT() override;

  // The built-in collapsed and expanded buttons.
  BOOL LoadButtonImages();
  // Only two images of one size are taken (magenta is transparent); otherwise no buttons.
  BOOL LoadButtonImages(const QImage& collapsed, const QImage& expanded);
  bool HasButtonImages() const { return !buttons_[0].isNull(); }

  // Appends the text under parent (null: at the top). With a file at the path its bitmap is shown
  // before the text; a file that exists but does not load gives null (the item stays in the tree,
  // without bitmap and item data).
  QTreeWidgetItem* InsertBitmapItem(const QString& text, const QString& bitmapPath,
                                    QTreeWidgetItem* parent, COLORREF colour, UINT_PTR itemData);
  QTreeWidgetItem* InsertResourceBitmapItem(const QString& text, QTreeWidgetItem* parent,
                                            const QImage& bitmap, COLORREF colour,
                                            UINT_PTR itemData);
  const ItemBitmap* FindItemBitmap(QTreeWidgetItem* item) const;
  // Replace the bitmap of an item that has one.
  BOOL SetItemBitmap(QTreeWidgetItem* item, const QImage& bitmap);
  BOOL SetItemBitmap(QTreeWidgetItem* item, const QString& path);
  void SetBackgroundBitmap(const QImage& bitmap) { background_ = bitmap; }
  void SetSeparatorLines(BOOL on) { separatorLines_ = on != FALSE; }
  void SetGroupGradient(BOOL on) { groupGradient_ = on != FALSE; }

  UINT_PTR GetItemData(QTreeWidgetItem* item) const;
  void SetItemData(QTreeWidgetItem* item, UINT_PTR data);
  QTreeWidgetItem* GetHoverItem() const { return hover_; }
  bool IsGroupRow(QTreeWidgetItem* item) const;
  // The rectangle of an item's text in viewport coordinates (empty for an item not shown).
  QRect TextRect(QTreeWidgetItem* item) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QTreeWidgetItem* AppendItem(const QString& text, QTreeWidgetItem* parent);
  void Forget(QTreeWidgetItem* item);
  void RefreshGeometry();
  void PaintItem(QPainter* p, QTreeWidgetItem* item, QRect textRect) const;

  std::map<QTreeWidgetItem*, std::unique_ptr<ItemBitmap>> items_;
  QRect client_;
  int contentX_ = 0;
  int contentWidth_ = 0;
  QImage background_;
  QImage buttons_[2];
  QFont boldFont_;
  QFont normalFont_;
  bool separatorLines_ = true;
  bool groupGradient_ = true;
  QColor textColour_ = Qt::black;
  QColor groupTextColour_ = Qt::white;
  QColor groupBand_ = QColor(128, 160, 255);
  QTreeWidgetItem* hover_ = nullptr;
  QPoint lastMouse_{-1, -1};
};
