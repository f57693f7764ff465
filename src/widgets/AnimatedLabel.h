#pragma once
// A skin label: a background bitmap with a text in a colour of its own. While the text is longer
// than the label can show, a timer moves a scroll position through it every 150 ms and the
// label shows the text from there, so a long text runs by.

#include "widgets/BitmapBtn.h"

#include "platform/TimerHost.h"

#include <QFont>

// The characters a label is taken to show: twice its width over the width of "W" (none when
// "W" has no width).
int AnimatedLabelVisibleChars(int clientWidth, int widthOfW);

class CAnimatedLabel : public CBitmapBtn, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT_PTR kScrollTimer = 1;
  static constexpr UINT kScrollPeriodMs = 150;

  explicit CAnimatedLabel(QWidget* parent = nullptr);

  // Sets the window text and the stored text and starts the scroll again.
  void SetText(const QString& text);
  QString GetText() const { return m_text; }
  // Keeps a copy of the font and starts the scroll again. The label paints with its own Arial
  // of 8 points, not with this font.
  void SetLabelFont(const QFont& font);
  QFont LabelFont() const { return m_font; }
  void SetBackground(const QImage& background);
  void SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }

  // Decides from the label's width whether the text must scroll, and starts it from its first
  // character.
  void RestartScroll();
  int ScrollPosition() const { return m_scrollPos; }
  int VisibleChars() const { return m_visibleChars; }
  BOOL IsScrolling() const { return m_scrolling; }

  void OnTimer(UINT_PTR id) override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int m_scrollPos = 0;
  int m_visibleChars = 0;
  QString m_text;
  COLORREF m_textColor = 0;
  QImage m_background;
  BOOL m_scrolling = FALSE;
  QFont m_font;
};
