#include "widgets_aux/TextProgressCtrl.h"

#include "widgets/MyMemDC.h"
#include "widgets/PaintHelpers.h"
#include "widgets_aux/SysColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

COLORREF resolve(COLORREF stored, int sysColour) {
  return stored == CLR_DEFAULT ? QColorToColorRef(GetSysColor(sysColour)) : stored;
}

// The shortest period a window timer runs at.
constexpr int kMinimumPeriodMs = 10;

LRESULT packRange(int low, int high) {
  return LRESULT((DWORD(low) & 0xFFFF) | ((DWORD(high) & 0xFFFF) << 16));
}

int loWord(LPARAM v) { return int(DWORD(v) & 0xFFFF); }
int hiWord(LPARAM v) { return int((DWORD(v) >> 16) & 0xFFFF); }

} // namespace

int ProgressUpperLimit(int maximum, bool marquee, int blockLength) {
  if (!marquee)
    return maximum;
  return int((double(blockLength + 100) * maximum + 0.5) / 100);
}

int ProgressStepTarget(int position, int step, int minimum, int maximum) {
  const int p = position + step;
  if (p < minimum)
    return maximum - (minimum - p);
  if (p > maximum)
    return minimum + (p - maximum);
  return p;
}

ProgressParts ProgressLayout(const QRect& inner, double fraction, bool vertical, bool marquee,
                             int blockLength) {
  const int length = vertical ? inner.height() : inner.width();
  const int lead = int(length * fraction); // from the start edge
  int trail = 0;
  if (marquee)
    trail = std::max(0, lead - (length * blockLength + 50) / 100);
  const int end = std::min(lead, length);
  // A span [a, b) along the bar as a rectangle of the inner one; null when empty.
  auto span = [&](int a, int b) {
    if (b <= a)
      return QRect();
    if (vertical)
      return QRect(inner.left(), inner.bottom() + 1 - b, inner.width(), b - a);
    return QRect(inner.left() + a, inner.top(), b - a, inner.height());
  };
  return {span(0, trail), span(trail, end), span(end, length)};
}

QPoint ProgressTextOrigin(const QRect& inner, QSize extent, int alignment, bool vertical) {
  const int cx = extent.width(), cy = extent.height();
  const int right = inner.left() + inner.width(), bottom = inner.top() + inner.height();
  if (!vertical) {
    const int x = alignment == 0   ? inner.left() + 2
                  : alignment == 2 ? right - cx - 3
                                   : inner.left() + (inner.width() - cx) / 2;
    return {x, inner.top() + (inner.height() - cy) / 2};
  }
  const int y = alignment == 0   ? bottom - 3
                : alignment == 2 ? inner.top() + cx + 2
                                 : inner.top() + (inner.height() - cx) / 2 + cx;
  return {inner.left() + (inner.width() - cy) / 2, y};
}

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {}

CTextProgressCtrl::~CTextProgressCtrl() { DetachMessages(); }

void CTextProgressCtrl::SetVertical(bool vertical) {
  vertical_ = vertical;
  update();
}

double CTextProgressCtrl::Fraction() const {
  return double(position_ - minimum_) / double(maximum_ - minimum_);
}

LRESULT CTextProgressCtrl::SetRange(int minimum, int maximum) {
  const LRESULT previous = packRange(minimum_, maximum_);
  minimum_ = minimum;
  maximum_ = maximum;
  return previous;
}

LRESULT CTextProgressCtrl::SetPos(int position) {
  const int previous = position_;
  const int upper = ProgressUpperLimit(maximum_, marquee_, blockLength_);
  position_ = std::min(std::max(position, minimum_), upper);
  Redraw();
  return previous;
}

LRESULT CTextProgressCtrl::SetMarquee(bool on, int periodMs) {
  showPercent_ = false;
  marquee_ = on;
  if (on)
    SetTimer(kMarqueeTimer, UINT(std::max(periodMs, kMinimumPeriodMs)));
  else
    KillTimer(kMarqueeTimer);
  Redraw();
  return on;
}

LRESULT CTextProgressCtrl::Store(COLORREF* field, COLORREF value) {
  return LRESULT(std::exchange(*field, value));
}

LRESULT CTextProgressCtrl::Store(int* field, int value) { return std::exchange(*field, value); }

LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
  case PBM_SETRANGE: return SetRange(loWord(lParam), hiWord(lParam));
  case PBM_SETRANGE32: return SetRange(int(wParam), int(lParam));
  case PBM_GETRANGE:
    if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
      *range = {minimum_, maximum_};
    return wParam ? minimum_ : maximum_;
  case PBM_SETPOS: return SetPos(int(wParam));
  case PBM_DELTAPOS: return SetPos(position_ + int(wParam));
  case PBM_SETSTEP: return Store(&step_, int(wParam));
  case PBM_STEPIT: return SetPos(ProgressStepTarget(position_, step_, minimum_, maximum_));
  case PBM_GETPOS: return position_;
  case PBM_SETMARQUEE: return SetMarquee(wParam != 0, int(lParam));
  case TPC_GETBARCOLOR: return resolve(barColour_, COLOR_HIGHLIGHT);
  case TPC_GETBKCOLOR: return resolve(bkColour_, COLOR_BTNFACE);
  case TPC_GETTEXTCOLOR: return resolve(textColour_, COLOR_WINDOWTEXT);
  case TPC_GETTEXTBKCOLOR: return resolve(textBkColour_, COLOR_WINDOW);
  case PBM_SETBARCOLOR: result = Store(&barColour_, COLORREF(lParam)); break;
  case CCM_SETBKCOLOR: result = Store(&bkColour_, COLORREF(lParam)); break;
  case TPC_SETTEXTCOLOR: result = Store(&textColour_, COLORREF(lParam)); break;
  case TPC_SETTEXTBKCOLOR: result = Store(&textBkColour_, COLORREF(lParam)); break;
  case TPC_SHOWPERCENT: result = std::exchange(showPercent_, wParam != 0); break;
  case TPC_ALIGNTEXT: result = Store(&alignment_, int(wParam)); break;
  case TPC_SETMARQUEELENGTH: blockLength_ = int(wParam); break;
  default: return 0;
  }
  Redraw();
  return result;
}

// Each control bounces its own block, so several marquees at once do not steer one another.
void CTextProgressCtrl::OnTimer(UINT_PTR id) {
  if (id != kMarqueeTimer)
    return;
  const int p = position_;
  if (direction_ > 0 && p >= ProgressUpperLimit(maximum_, marquee_, blockLength_))
    direction_ = -1;
  else if (direction_ < 0 && p <= minimum_)
    direction_ = 1;
  SetPos(p + direction_);
}

QString CTextProgressCtrl::DisplayText() const {
  QString text = windowTitle();
  if (showPercent_ && maximum_ > minimum_)
    text += QStringLiteral("%1%").arg(int(Fraction() * 100 + 0.5));
  return text;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
  if (minimum_ >= maximum_)
    return;
  QPainter target(this);
  CMyMemDC dc(&target, nullptr, true);
  QPainter* p = dc.painter();
  const QRect client = rect();
  Draw3dRect(p, client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  const QRect inner = client.adjusted(1, 1, -1, -1);
  const QColor bar = ColorRefToQColor(resolve(barColour_, COLOR_HIGHLIGHT));
  const QColor bk = ColorRefToQColor(resolve(bkColour_, COLOR_BTNFACE));
  const ProgressParts parts = ProgressLayout(inner, Fraction(), vertical_, marquee_, blockLength_);
  p->fillRect(parts.before, bk);
  p->fillRect(parts.rest, bk);
  p->fillRect(parts.bar, bar);

  const QString text = DisplayText();
  if (text.isEmpty())
    return;
  if (vertical_ && !rotatedFontMade_) {
    rotatedFont_ = font();
    rotatedFontMade_ = true;
  }
  p->setFont(vertical_ ? rotatedFont_ : font());
  const QFontMetrics metrics(p->font());
  const QSize extent(metrics.horizontalAdvance(text), metrics.height());
  const QPoint origin = ProgressTextOrigin(inner, extent, alignment_, vertical_);
  auto drawIn = [&](const QRect& region, COLORREF colour) {
    if (region.isNull())
      return;
    p->save();
    p->setClipRect(region.intersected(inner));
    p->setPen(ColorRefToQColor(colour));
    p->translate(origin);
    if (vertical_)
      p->rotate(-90);
    p->drawText(0, metrics.ascent(), text);
    p->restore();
  };
  const COLORREF onBk = resolve(textColour_, COLOR_WINDOWTEXT);
  drawIn(parts.before, onBk);
  drawIn(parts.rest, onBk);
  drawIn(parts.bar, resolve(textBkColour_, COLOR_WINDOW));
}
