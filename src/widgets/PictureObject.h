#pragma once
// A picture held for the snapshot preview: loaded from a file, a program resource or a memory
// block, drawn stretched into a rectangle or magnified at a point, and saved back as it came.
// Its width and height are pixels at 96 per inch of the picture's physical size.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

class TPicture {
public:
  TPicture() = default;
  virtual ~TPicture();

  void FreePicture();
  // Keeps the path as the file name whether or not it opens; a file that cannot be opened gives
  // false without a message.
  bool LoadFromFile(const QString& path);
  // False when the bytes are no picture.
  bool LoadFromBuffer(const QByteArray& data);
  // A picture among the program's resources, ":/<type>/<id>".
  bool LoadFromResource(const QString& type, unsigned id);
  bool SaveAsBitmap(const QString& path);
  bool DrawToRect(QPainter* painter, const QRect& rect);
  // The picture's device size times the magnification plus the extra, at (left, top).
  bool DrawMagnified(QPainter* painter, int magnifyX, int magnifyY, int left, int top,
                     int extraWidth, int extraHeight);
  bool ShowBitmapResource(QPainter* painter, unsigned id, int x, int y);
  // Recomputes the size for a device: 96 per inch when it prints, its own resolution otherwise.
  bool UpdateSizeOnDC(QPainter* painter);

  QString FileName() const { return m_fileName; }
  bool HasPicture() const { return !m_picture.isNull(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  qsizetype DataSize() const { return m_dataSize; }

private:
  void takeSize();

  QString m_fileName;
  QImage m_picture;
  QByteArray m_data; // the bytes the picture came from, which saving writes back
  int m_height = 0;
  int m_width = 0;
  qsizetype m_dataSize = 0;
};

// The caption of the picture object's error boxes.
inline constexpr const char* kPictureErrorCaption = "TPicture Error";
