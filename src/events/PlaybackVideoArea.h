#pragma once
// The picture of the playback page: the shown frame scaled into the area, its aspect kept, on
// black; black alone when no frame is shown.

#include <QImage>
#include <QWidget>

class PlaybackVideoArea : public QWidget {
public:
  explicit PlaybackVideoArea(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // Where the picture is drawn in the area.
  QRect PictureRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage picture_;
};
