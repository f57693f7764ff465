#pragma once
// An owner-drawn button that shows one of four bitmaps (normal, over, down, disabled) by its
// state, with an optional white caption and a tool tip. The skin dialog builds its skin buttons
// and labels on it and supplies the bitmaps, crops of its skin images.

#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QImage>

enum class BitmapBtnImage { Normal, Over, Down, Disabled };

// Which bitmap a button shows. A toggle button shows only down (checked) or normal; a push
// button, by precedence: checked and not hovered, pressed, hovered, disabled, normal.
BitmapBtnImage ChooseBitmapBtnImage(BOOL toggle, BOOL checked, BOOL hover, BOOL pressed,
                                    BOOL disabled);

class CBitmapBtn : public QAbstractButton {
  Q_OBJECT

public:
  explicit CBitmapBtn(QWidget* parent = nullptr);

  // Null images leave the state without a bitmap: it then draws nothing under its caption.
  void SetBitmaps(const QImage& normal, const QImage& over, const QImage& down,
                  const QImage& disabled);
  // Repaints only when the state changes.
  void SetChecked(BOOL checked);
  BOOL GetChecked() const { return m_checked; }
  void SetToggle(BOOL toggle) { m_toggle = toggle; }
  BOOL IsToggle() const { return m_toggle; }
  BOOL IsHover() const { return m_hover; }

  // Sets the tip of the button's one tool (an empty text too) and activates it.
  void SetTooltipText(const QString& text);
  // An inactive tool tip does not show; without a tool this does nothing.
  void ActivateTooltip(BOOL activate);
  void InitToolTip();
  BOOL IsTooltipActive() const { return m_tooltipActive; }

  BitmapBtnImage CurrentImage() const;
  const QImage& Bitmap(BitmapBtnImage which) const;
  // Draws the face for the state bits (ODS_SELECTED pressed, ODS_DISABLED) into rect.
  void DrawItem(QPainter* painter, const QRect& rect, UINT state) const;

protected:
  void SetHover(BOOL hover);
  UINT DrawState() const;

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  BOOL m_checked = FALSE;
  BOOL m_toggle = FALSE;
  BOOL m_hover = FALSE;
  BOOL m_hasTool = FALSE;
  BOOL m_tooltipActive = FALSE;
  QImage m_bitmaps[4];
};
