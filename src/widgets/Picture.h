#pragma once
// A picture file drawn scaled into a rectangle (the notification pop-up and the map view). The
// picture's natural size is its physical size (from the resolution it carries, 96 per inch when
// it carries none) in pixels of the device that asks.

#include "platform/WinTypes.h"

#include <QImage>
#include <QSize>

class QPainter;
class QPaintDevice;

class CPicture {
public:
  CPicture() = default;

  // FALSE when the file cannot be opened; TRUE otherwise, also when it holds no picture (the
  // picture is then empty and renders nothing).
  BOOL Load(const QString& path);
  // Draws the whole picture scaled into left, top, right, bottom; all four 0 means the picture's
  // own size at the top-left corner.
  BOOL Render(QPainter* painter, int left, int top, int right, int bottom);
  // The natural size in pixels of the device (the screen when none); 0 x 0 without a picture.
  QSize GetImageSize(const QPaintDevice* device = nullptr) const;
  int GetWidth(const QPaintDevice* device = nullptr);
  int GetHeight(const QPaintDevice* device = nullptr);
  bool IsEmpty() const { return m_picture.isNull(); }

private:
  int m_width = 0;
  int m_height = 0;
  QImage m_picture;
};

// The size of a picture in HIMETRIC units (0.01 mm), from the resolution it carries.
QSize PictureHimetricSize(const QImage& picture);
// HIMETRIC to pixels at the given dots per inch, rounded as the platform's multiply-divide.
int HimetricToPixels(int himetric, int dotsPerInch);
