/*
 * Lays out, paints, scrolls and prints one picture. Loading, the zoom and fit commands and a
 * resize all end in Relayout, which stores the result of PreviewDrawing and sets the scroll bars
 * from it; painting only shifts the stored rectangle by the bars' positions. A change of picture,
 * zoom step or fit therefore needs a Relayout before it shows. Printing does not use the picture
 * in memory but reads the file again by its stored name.
 */
#include "liveview/PreShowView.h"

#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

// At step 1 a 600 x 400 picture in an 800 x 600 client first gets the origin (100, 100), then
// (-200, -100) as 1200 columns do not fit, and at last (0, 0), because both directions scroll; the
// target is 1200 x 800.
PREVIEW_DRAWING PreviewDrawing(QSize client, QSize picture, QSize devicePicture, int zoomStep,
                               bool fit) {
  const int W = client.width(), H = client.height();
  const int P = picture.width(), Q = picture.height();
  if (fit)
    return {QRect(0, 0, W, H), QSize(0, 0)};
  int x = W > P ? (W - P) / 2 : 0;
  int y = H > Q ? (H - Q) / 2 : 0;
  const int e = zoomStep + 1;
  const int F = e * P;
  if (W < x + F) {
    x = (W - F) / 2;
    y = (H - e * Q) / 2;
  }
  PREVIEW_DRAWING drawing;
  // A shrunk picture drops the origin worked out above, which used a factor of zero or less. Step
  // -1 divides by 2, so 600 x 400 becomes 300 x 200.
  if (zoomStep < 0) {
    const int g = 1 - zoomStep;
    const int w = P / g, h = Q / g;
    x = W - w >= 2 ? (W - w) / 2 : 0;
    y = H - h >= 2 ? (H - h) / 2 : 0;
    drawing = {QRect(x, y, w, h), QSize(w, h)};
  } else {
    drawing.scroll = QSize(F - 2, e * Q - 2);
    // A direction that scrolls must start at 0: the bars cannot go below 0, so a negative origin
    // would leave the left or top part out of reach.
    if (W <= F - 2)
      x = 0;
    if (H <= e * Q - 2)
      y = 0;
    drawing.target =
        QRect(x, y, P + zoomStep * devicePicture.width(), Q + zoomStep * devicePicture.height());
  }
  // A view without a picture would otherwise ask for a scroll size of -2.
  drawing.scroll = drawing.scroll.expandedTo(QSize(0, 0));
  return drawing;
}

CPreShowView::CPreShowView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("CPreShowView"));
  FillBackground(viewport(), SkinPalette::WindowDeep);
  setFrameShape(QFrame::NoFrame);
}

bool CPreShowView::LoadPicture(const QString& file) {
  // The name is kept even when the load fails, so FileName() and a later print refer to the file
  // asked for last.
  m_fileName = file;
  const bool loaded = m_picture.LoadFromFile(file) && m_picture.HasPicture();
  Relayout();
  return loaded;
}

void CPreShowView::OnCommand(unsigned id) {
  switch (id) {
  case kZoomIn:
    if (m_zoom >= kMaxZoom)
      return;
    ++m_zoom;
    m_fit = false;
    break;
  case kZoomOut:
    // Step -49 still passes and becomes -50, the lower end of the range.
    if (m_zoom < 1 - kMaxZoom)
      return;
    --m_zoom;
    m_fit = false;
    break;
  // The zoom step is left alone, so that switching fit off brings back the size shown before.
  case kFit: m_fit = !m_fit; break;
  case kPrint: OnFilePrint(); return;
  default: return;
  }
  Relayout();
  emit CommandStateChanged();
}

// Only for the look of the buttons: OnCommand does not ask it, and a zoom command sent while
// fitted changes the step and ends the fit.
bool CPreShowView::IsCommandEnabled(unsigned id) const {
  return (id != kZoomIn && id != kZoomOut) || !m_fit;
}

void CPreShowView::Relayout() {
  const QSize size(m_picture.Width(), m_picture.Height());
  m_drawing = PreviewDrawing(viewport()->size(), size, size, m_zoom, m_fit);
  const QSize room = viewport()->size();
  // The range is what does not fit: 1198 of scroll size in an 800 wide viewport gives 0 to 398.
  horizontalScrollBar()->setRange(0, std::max(0, m_drawing.scroll.width() - room.width()));
  verticalScrollBar()->setRange(0, std::max(0, m_drawing.scroll.height() - room.height()));
  horizontalScrollBar()->setPageStep(std::max(1, room.width()));
  verticalScrollBar()->setPageStep(std::max(1, room.height()));
  horizontalScrollBar()->setSingleStep(std::max(1, room.width() / 100));
  verticalScrollBar()->setSingleStep(std::max(1, room.height() / 100));
  viewport()->update();
}

void CPreShowView::paintEvent(QPaintEvent*) {
  if (!m_picture.HasPicture())
    return;
  QPainter painter(viewport());
  const QRect target =
      m_drawing.target.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  m_picture.DrawToRect(&painter, target);
}

void CPreShowView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

void CPreShowView::scrollContentsBy(int, int) { viewport()->update(); }

bool CPreShowView::viewportEvent(QEvent* event) {
  // Scroll bars that come or go resize the viewport, not the view.
  if (event->type() == QEvent::Resize)
    Relayout();
  return QAbstractScrollArea::viewportEvent(event);
}

void CPreShowView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CPreShowView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  // Queued, so that this handler has returned before the frame closes, which may destroy the view.
  if (QWidget* frame = window())
    QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void CPreShowView::OnFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  const bool chosen = s_askPrinter ? s_askPrinter(printer, this)
                                   : QPrintDialog(&printer, this).exec() == QDialog::Accepted;
  if (!chosen)
    return;
  if (!printer.isValid()) {
    MyMessageBox::Show(GetLanText(kNoPrinterText), GetLanText(kNoPrinterCaption));
    return;
  }
  PrintPicture(printer);
}

bool CPreShowView::PrintPicture(QPrinter& printer) {
  if (m_fileName.isEmpty())
    return false;
  // Any picture the program reads prints, the JPEG snapshots too.
  TPicture picture;
  if (!picture.LoadFromFile(m_fileName) || !picture.HasPicture())
    return false;
  // A 600 dpi printer and a 96 dpi screen give 6.25, cut to 6, so a picture 640 pixels wide takes
  // 3840 printer dots.
  const int sx = int(double(printer.logicalDpiX()) / logicalDpiX());
  const int sy = int(double(printer.logicalDpiY()) / logicalDpiY());
  printer.setDocName(QStringLiteral("Print Bmp"));
  printer.setFromTo(1, 1);
  QPainter painter;
  if (!painter.begin(&printer))
    return false;
  const bool drawn =
      picture.DrawToRect(&painter, QRect(100, 100, picture.Width() * sx, picture.Height() * sy));
  // end() stands first so that the print job is finished even when the drawing failed.
  return painter.end() && drawn;
}
