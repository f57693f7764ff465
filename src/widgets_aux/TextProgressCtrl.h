#pragma once
// A progress bar that keeps its own range, position and colours and paints everything: a flat
// sunken frame, the bar, the empty rest and a text across both in two colours, so that it stays
// readable on either part. The text is the window text followed by the percentage (when shown).
// Vertical bars grow upwards and turn their text. In marquee mode a block of the given length
// (percent of the bar) bounces to and fro, sliding out of the bar before it turns.
//
// It answers the standard progress-bar messages and the TPC_ messages below through WindowProc
// (SendMessage to its handle); results are those of the common control.

#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"

#include <QFont>
#include <QRect>
#include <QWidget>

inline constexpr UINT PBM_SETRANGE = 0x0401;
inline constexpr UINT PBM_SETPOS = 0x0402;
inline constexpr UINT PBM_DELTAPOS = 0x0403;
inline constexpr UINT PBM_SETSTEP = 0x0404;
inline constexpr UINT PBM_STEPIT = 0x0405;
inline constexpr UINT PBM_SETRANGE32 = 0x0406;
inline constexpr UINT PBM_GETRANGE = 0x0407;
inline constexpr UINT PBM_GETPOS = 0x0408;
inline constexpr UINT PBM_SETBARCOLOR = 0x0409;
inline constexpr UINT PBM_SETMARQUEE = 0x040A;
inline constexpr UINT CCM_SETBKCOLOR = 0x2001;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

inline constexpr UINT TPC_GETBARCOLOR = 1124; // WM_USER + 100
inline constexpr UINT TPC_GETBKCOLOR = 1125;
inline constexpr UINT TPC_SETTEXTCOLOR = 1126;
inline constexpr UINT TPC_GETTEXTCOLOR = 1127;
inline constexpr UINT TPC_SETTEXTBKCOLOR = 1128;
inline constexpr UINT TPC_GETTEXTBKCOLOR = 1129;
inline constexpr UINT TPC_SHOWPERCENT = 1130;
inline constexpr UINT TPC_ALIGNTEXT = 1131;
inline constexpr UINT TPC_SETMARQUEELENGTH = 1132;

struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// The highest position: the maximum, or in marquee mode far enough beyond it for the block to
// leave the bar.
int ProgressUpperLimit(int maximum, bool marquee, int blockLength);
// Where PBM_STEPIT goes: a step past one end comes in at the other.
int ProgressStepTarget(int position, int step, int minimum, int maximum);

// The parts of the inner rectangle: the empty part before a marquee block, the bar and the
// empty rest. Absent parts are null rectangles.
struct ProgressParts {
  QRect before, bar, rest;
};
ProgressParts ProgressLayout(const QRect& inner, double fraction, bool vertical, bool marquee,
                             int blockLength);
// The reference point of the text (top-left of a horizontal text cell; bottom-left of a turned
// one) for a text cell of size extent.
QPoint ProgressTextOrigin(const QRect& inner, QSize extent, int alignment, bool vertical);

class CTextProgressCtrl : public QWidget, public MessageTarget, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT kMarqueeTimer = 1;

  explicit CTextProgressCtrl(QWidget* parent = nullptr);
  ~CTextProgressCtrl() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  void SetVertical(bool vertical);
  bool IsMarquee() const { return marquee_; }
  int Direction() const { return direction_; }
  // The text drawn over the bar: the window text with the percentage when shown.
  QString DisplayText() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  LRESULT SetRange(int minimum, int maximum);
  LRESULT SetPos(int position);
  LRESULT SetMarquee(bool on, int periodMs);
  LRESULT Store(COLORREF* field, COLORREF value);
  LRESULT Store(int* field, int value);
  void Redraw() { repaint(); }
  double Fraction() const;

  bool showPercent_ = true;
  QFont rotatedFont_;
  bool rotatedFontMade_ = false;
  COLORREF barColour_ = CLR_DEFAULT;
  COLORREF bkColour_ = CLR_DEFAULT;
  COLORREF textColour_ = CLR_DEFAULT;
  COLORREF textBkColour_ = CLR_DEFAULT;
  int alignment_ = 1;
  int position_ = 0;
  int step_ = 10;
  int minimum_ = 0;
  int maximum_ = 100;
  int blockLength_ = 20;
  bool vertical_ = false;
  bool marquee_ = false;
  int direction_ = 1;
};
