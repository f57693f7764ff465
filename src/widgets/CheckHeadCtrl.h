#pragma once
// The header of a check-box list: in check-box mode its first section shows a check-all box,
// image 1 (empty) or image 2 (ticked) of a strip of three 16 x 16 images.

#include <QHeaderView>
#include <QImage>

class CCheckHeadCtrl : public QHeaderView {
  Q_OBJECT

public:
  static constexpr int kImageEmpty = 1;
  static constexpr int kImageTicked = 2;
  static constexpr int kImageSize = 16;

  explicit CCheckHeadCtrl(QWidget* parent = nullptr);

  void SetCheckBoxMode(bool on);
  bool IsCheckBoxMode() const { return checkBoxMode_; }
  // The image of the first section: 0 none, kImageEmpty or kImageTicked.
  void SetCheckImage(int index);
  int GetCheckImage() const { return checkImage_; }

  // The strip of header images: image 0 blank, 1 an empty box, 2 a ticked box, on a magenta
  // background that stands for transparency.
  static QImage CheckImageStrip();

protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
  bool checkBoxMode_ = false;
  int checkImage_ = 0;
};
