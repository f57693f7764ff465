#pragma once
// The base of the small free-standing dialogs (password change, first administrator, transfer
// servers): a frameless window with rounded corners, the skin's "main/DlgBG_background.png"
// stretched over it, and dragged by any point of its client area.

#include "platform/WinTypes.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

// The window shape of a dialog of the size: a rectangle with corners rounded by ellipses of the
// given width and height.
QRegion RoundedWindowRegion(QSize size, int ellipseWidth, int ellipseHeight);

class TBaseDialog : public QDialog {
  Q_OBJECT

public:
  static constexpr int kCornerEllipse = 50;

  explicit TBaseDialog(UINT templateId = 0, QWidget* parent = nullptr);

  UINT TemplateId() const { return m_templateId; }
  int DoModal() { return exec(); }
  BOOL IsDragging() const { return m_dragging; }
  // Empty when the skin's background does not load: the dialog then paints nothing.
  const QImage& Background() const { return m_background; }

  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  UINT m_templateId;
  BOOL m_dragging = FALSE;
  // Where the window moves by hand when the window system does not move it itself.
  bool m_movingByHand = false;
  QPoint m_grabOffset;
  QImage m_background;
  int m_ellipseWidth = kCornerEllipse;
  int m_ellipseHeight = kCornerEllipse;
};
