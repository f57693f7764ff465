/*
 * Keeps one decoded picture beside the encoded bytes it was read from: drawing uses the image,
 * saving writes the bytes. File and resource loads both pass their bytes to LoadFromBuffer and
 * then set the byte count and the pixel size themselves. DrawMagnified works out a rectangle for
 * the painter's device and leaves the drawing to DrawToRect. UpdateSizeOnDC replaces the stored
 * size with one for a given device, and the next load from a file or resource sets it again.
 */
#include "widgets/PictureObject.h"

#include "widgets/MyMemDC.h"
#include "widgets/Picture.h"

#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPainter>

namespace {

constexpr int kScreenDpi = 96;

// The error boxes are English, owned by the main window, with the error icon.
void showError(const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromLatin1(kPictureErrorCaption),
                        text);
}

// Goes through the physical size, so the result depends on the resolution stored in the image: a
// picture 2540 himetric wide (one inch) is 96 pixels wide at 96 dpi.
QSize sizeAtDpi(const QImage& picture, int dpiX, int dpiY) {
  const QSize himetric = PictureHimetricSize(picture);
  return QSize(HimetricToPixels(himetric.width(), dpiX), HimetricToPixels(himetric.height(), dpiY));
}

} // namespace

TPicture::~TPicture() {
  if (HasPicture())
    FreePicture();
}

// The file name stays, which lets LoadFromFile store the new path before it frees the old picture.
void TPicture::FreePicture() {
  m_picture = QImage();
  m_data.clear();
  m_height = 0;
  m_dataSize = 0;
  m_width = 0;
}

void TPicture::takeSize() {
  const QSize size = sizeAtDpi(m_picture, kScreenDpi, kScreenDpi);
  m_width = size.width();
  m_height = size.height();
}

bool TPicture::LoadFromFile(const QString& path) {
  m_fileName = path;
  // The old picture goes before the new file is read, so after a failed load HasPicture is false
  // and the size is set to zero below.
  if (HasPicture())
    FreePicture();
  QFile file(path);
  bool loaded = false;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    loaded = LoadFromBuffer(bytes);
    m_dataSize = bytes.size();
  }
  if (!HasPicture()) {
    m_width = 0;
    m_height = 0;
    return false;
  }
  takeSize();
  return loaded;
}

bool TPicture::LoadFromBuffer(const QByteArray& data) {
  // Decoding into a local leaves the held picture and its bytes as they were when the data is no
  // picture.
  QImage picture;
  if (!picture.loadFromData(data))
    return false;
  m_picture = picture;
  m_data = data;
  return true;
}

bool TPicture::LoadFromResource(const QString& type, unsigned id) {
  if (HasPicture())
    FreePicture();
  QFile resource(QStringLiteral(":/%1/%2").arg(type).arg(id));
  if (!resource.open(QIODevice::ReadOnly)) {
    showError(QStringLiteral("FindResource() Failed\t"));
    return false;
  }
  const QByteArray bytes = resource.readAll();
  const bool loaded = LoadFromBuffer(bytes);
  m_dataSize = bytes.size();
  if (HasPicture())
    takeSize();
  return loaded;
}

bool TPicture::SaveAsBitmap(const QString& path) {
  if (!HasPicture())
    return false;
  QString error;
  // The path's extension converts nothing: a picture loaded from PNG bytes is written as PNG
  // bytes.
  if (!WriteFileAtomically(path, m_data, &error)) {
    showError(error.left(255));
    return false;
  }
  return true;
}

bool TPicture::DrawToRect(QPainter* painter, const QRect& rect) {
  if (!painter || !painter->isActive() || !HasPicture())
    return false;
  painter->drawImage(rect, m_picture);
  return true;
}

bool TPicture::DrawMagnified(QPainter* painter, int magnifyX, int magnifyY, int left, int top,
                             int extraWidth, int extraHeight) {
  if (!painter || !painter->isActive() || !HasPicture())
    return false;
  const QPaintDevice* device = painter->device();
  const QSize size = sizeAtDpi(m_picture, device->logicalDpiX(), device->logicalDpiY());
  // With a device size of 100 by 50, magnification 2 and an extra of 10 each way, the rectangle is
  // 210 by 110.
  return DrawToRect(painter, QRect(left, top, extraWidth + magnifyX * size.width(),
                                   extraHeight + magnifyY * size.height()));
}

bool TPicture::ShowBitmapResource(QPainter* painter, unsigned id, int x, int y) {
  if (!painter || !painter->isActive())
    return false;
  // Reads its own image and leaves the held picture alone; id 7 is looked up as ":/bitmap/7".
  const QImage bitmap(QStringLiteral(":/bitmap/%1").arg(id));
  if (bitmap.isNull()) {
    DebugTrace(u"ERROR: Can Not Find The Bitmap Resource\n");
    return false;
  }
  painter->drawImage(QPoint(x, y), bitmap);
  return true;
}

bool TPicture::UpdateSizeOnDC(QPainter* painter) {
  if (!painter || !painter->isActive() || !HasPicture()) {
    m_height = 0;
    m_width = 0;
    return false;
  }
  const QPaintDevice* device = painter->device();
  const QSize size = IsPrintDevice(device)
                         ? sizeAtDpi(m_picture, kScreenDpi, kScreenDpi)
                         : sizeAtDpi(m_picture, device->logicalDpiX(), device->logicalDpiY());
  m_width = size.width();
  m_height = size.height();
  return true;
}
