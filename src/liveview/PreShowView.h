#pragma once
// The picture view of the snapshot preview: a scroll view that draws a picture file fitted to
// its client area or at a zoom step (0 natural size, n > 0 n + 1 times, n < 0 one (1 - n)-th,
// within -50..50), scrolls it, prints it, and closes its frame on a double click.

#include "widgets/PictureObject.h"

#include <QAbstractScrollArea>

#include <functional>

class QPrinter;

// Where the picture goes in a client area and the scroll size it needs. picture is its size in
// pixels, devicePicture the same converted to the pixels per inch of the device drawn on.
struct PREVIEW_DRAWING {
  QRect target;
  QSize scroll;
};
PREVIEW_DRAWING PreviewDrawing(QSize client, QSize picture, QSize devicePicture, int zoomStep,
                               bool fit);

class CPreShowView : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr unsigned kZoomIn = 112, kZoomOut = 113, kFit = 114, kPrint = 57607;
  static constexpr int kMaxZoom = 50;
  // The page and caption of the box when there is no printer.
  static constexpr int kNoPrinterText = 10870, kNoPrinterCaption = 10969;

  explicit CPreShowView(QWidget* parent = nullptr);

  // False when the file cannot be opened or decoded (the view is then empty).
  bool LoadPicture(const QString& file);
  QString FileName() const { return m_fileName; }
  const TPicture& Picture() const { return m_picture; }
  bool IsFit() const { return m_fit; }
  int ZoomStep() const { return m_zoom; }
  // The drawing origin and the scroll size of the last layout.
  QPoint Origin() const { return m_drawing.target.topLeft(); }
  QSize ScrollSize() const { return m_drawing.scroll; }

  void OnCommand(unsigned id);
  bool IsCommandEnabled(unsigned id) const;
  // The print command: asks for the printer, then prints. Tests answer the question themselves.
  void OnFilePrint();
  static inline std::function<bool(QPrinter& printer, QWidget* parent)> s_askPrinter;
  // Prints the picture file on one page at (100, 100), scaled by the printer's pixels per inch
  // over the screen's, each cut to an integer. False when the file does not load or the page
  // cannot be painted.
  bool PrintPicture(QPrinter& printer);

signals:
  void CommandStateChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

private:
  void Relayout();

  TPicture m_picture;
  QString m_fileName;
  bool m_fit = false;
  int m_zoom = 0;
  PREVIEW_DRAWING m_drawing;
};
