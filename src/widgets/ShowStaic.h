#pragma once
// A picture control: a picture file stretched over the control or fitted into it with its aspect
// kept, and, when it paints buffered, a background colour and a one-line caption over it.

#include "platform/WinTypes.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

// Where the picture goes in a control of the client size: the whole control when stretched;
// with the aspect kept, its own size centred when it fits, else fitted to the height or the
// width. None when a size is zero and the fit cannot be decided.
std::optional<QRect> ShowStaticImageRect(QSize client, QSize image, BOOL keepAspect);

class CShowStaic : public QWidget {
  Q_OBJECT

public:
  explicit CShowStaic(QWidget* parent = nullptr);

  // A file that does not load leaves a picture that draws nothing; the result is still TRUE.
  BOOL SetImage(const QString& path, BOOL keepAspect, BOOL buffered, COLORREF background);
  void SetCaption(const QString& caption);
  QString Caption() const { return m_caption; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  COLORREF m_background = 0;
  BOOL m_drawImage = TRUE;
  BOOL m_keepAspect = FALSE;
  QImage m_image;
  BOOL m_buffered = TRUE;
  QString m_caption;
};
