/*
 * Loads an image and draws it at a physical size. Sizes go from image pixels through HIMETRIC
 * units to pixels of the asking device, so one picture takes more pixels on a printer than on a
 * screen of lower resolution.
 */
#include "widgets/Picture.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kHimetricPerMetre = 100000.0;
constexpr int kHimetricPerInch = 2540;

int deviceDpiX(const QPaintDevice* device) {
  if (device)
    return device->logicalDpiX();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(std::lround(screen->logicalDotsPerInchX())) : 96;
}

int deviceDpiY(const QPaintDevice* device) {
  if (device)
    return device->logicalDpiY();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

} // namespace

QSize PictureHimetricSize(const QImage& picture) {
  if (picture.isNull())
    return QSize(0, 0);
  // 3780 dots per metre is about 96 per inch: 96 pixels give 96 * 100000 / 3780, rounded to 2540
  // units, or one inch.
  const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 3780;
  const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 3780;
  return QSize(int(std::lround(picture.width() * kHimetricPerMetre / dpmX)),
               int(std::lround(picture.height() * kHimetricPerMetre / dpmY)));
}

int HimetricToPixels(int himetric, int dotsPerInch) {
  // Widened before multiplying, so the product cannot overflow an int.
  const long long product = (long long)himetric * dotsPerInch;
  const long long half = kHimetricPerInch / 2;
  // Division truncates towards zero, so half is added or subtracted by sign: at 96 dpi, 40 units
  // give (3840 + 1270) / 2540 = 2, and -40 give -2.
  return int(product >= 0 ? (product + half) / kHimetricPerInch
                          : (product - half) / kHimetricPerInch);
}

BOOL CPicture::Load(const QString& path) {
  // Cleared first, so a failed open does not leave the previous picture in place.
  m_picture = QImage();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return FALSE;
  m_picture.loadFromData(file.readAll());
  return TRUE;
}

BOOL CPicture::Render(QPainter* painter, int left, int top, int right, int bottom) {
  if (!painter || m_picture.isNull())
    return TRUE;
  if (left == 0 && top == 0 && right == 0 && bottom == 0) {
    const QSize size = GetImageSize(painter->device());
    right = size.width();
    bottom = size.height();
  }
  painter->drawImage(QRect(left, top, right - left, bottom - top), m_picture);
  return TRUE;
}

QSize CPicture::GetImageSize(const QPaintDevice* device) const {
  if (m_picture.isNull())
    return QSize(0, 0);
  const QSize himetric = PictureHimetricSize(m_picture);
  return QSize(HimetricToPixels(himetric.width(), deviceDpiX(device)),
               HimetricToPixels(himetric.height(), deviceDpiY(device)));
}

int CPicture::GetWidth(const QPaintDevice* device) {
  m_width = GetImageSize(device).width();
  return m_width;
}

int CPicture::GetHeight(const QPaintDevice* device) {
  m_height = GetImageSize(device).height();
  return m_height;
}
