#pragma once
// The header of a check-box list: in check-box mode its first section shows a check-all box,
// empty, ticked, or partly ticked when only some rows are, drawn as the rows draw theirs. The
// room beyond the last column is drawn as an empty header section, whatever the parent's colour.

#include <QHeaderView>

class CCheckHeadCtrl : public QHeaderView {
  Q_OBJECT

public:
  static constexpr int kImageEmpty = 1;
  static constexpr int kImageTicked = 2;
  static constexpr int kImagePartly = 3;
  static constexpr int kImageSize = 16;

  explicit CCheckHeadCtrl(QWidget* parent = nullptr);

  void SetCheckBoxMode(bool on);
  bool IsCheckBoxMode() const { return checkBoxMode_; }
  // The image of the first section: 0 none, kImageEmpty, kImageTicked or kImagePartly.
  void SetCheckImage(int index);
  int GetCheckImage() const { return checkImage_; }
  // Where the check-all box stands, in the header's viewport.
  QRect CheckBoxRect() const;

protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
  void paintEvent(QPaintEvent* event) override;

private:
  QPixmap CheckBoxPicture() const;

  bool checkBoxMode_ = false;
  int checkImage_ = 0;
};
