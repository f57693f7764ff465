/*
 * Slides a small frameless notice up from the screen's lower edge, holds it there and lets it sink
 * again. ShowInfo fits the text and starts the rise timer; from then on OnRise, OnStay and OnFall
 * hand over to one another, each killing its own timer and starting the next. They share
 * m_nShownHeight, the distance of the top above the lower edge, which MoveToShownHeight turns into
 * a position. HideNow ends the cycle from any phase.
 */
#include "shell/DlgInfo.h"

#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

constexpr COLORREF kBackground = RGB(69, 106, 187);
constexpr COLORREF kCaptionBackground = RGB(40, 66, 128);
constexpr int kTextMargin = 10;
constexpr int kSmallestPixels = 9;

// Words wider than the width get a break opportunity between their letters.
QString BreakWideWords(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  qsizetype start = 0;
  const auto flush = [&](qsizetype end) {
    const QString word = text.mid(start, end - start);
    if (metrics.horizontalAdvance(word) <= width) {
      out += word;
      return;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
      // The zero-width space lets the line wrap here without showing a gap. None goes before a low
      // surrogate, which would split one character into two broken halves.
      if (i > 0 && !word[i].isLowSurrogate())
        out += QChar(0x200B);
      out += word[i];
    }
  };
  // Runs one step past the end so that the last word is flushed too. White space is copied as it
  // is, and between two adjacent spaces an empty word adds nothing.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace())
      continue;
    flush(i);
    if (i < text.size())
      out += text[i];
    start = i + 1;
  }
  return out;
}

// Without a primary screen the result is an empty rectangle at 0,0.
QRect screenRect(bool workArea) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return {};
  return workArea ? screen->availableGeometry() : screen->geometry();
}

} // namespace

// Tries sizes downwards and stops at the first that fits: from 12 pixels it goes 12, 11, 10, 9. If
// none fits, the try at the smallest size is returned all the same. The breaks are worked out
// again for each size, since a word too wide at 12 may fit whole at 10.
NoticeFit FitNotice(const QString& text, const QFont& font, const QSize& box) {
  QFont sized = font;
  NoticeFit fit;
  for (int pixels = QFontInfo(font).pixelSize(); pixels >= kSmallestPixels; --pixels) {
    sized.setPixelSize(pixels);
    const QFontMetrics metrics(sized);
    fit = {BreakWideWords(text, metrics, box.width()), pixels};
    const QRect need = metrics.boundingRect(QRect(QPoint(0, 0), box),
                                            Qt::AlignCenter | Qt::TextWordWrap, fit.text);
    if (need.width() <= box.width() && need.height() <= box.height())
      break;
  }
  return fit;
}

// The window draws its own caption: a decorated window could not slide below the screen's edge.
// It takes no click: one meant for the control beneath goes through to it.
CDlgInfo::CDlgInfo(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                          Qt::WindowTransparentForInput) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_text = new CColorStatic(this);
  m_text->setObjectName(QStringLiteral("1155"));
  m_second = new CColorStatic(this);
  m_second->setObjectName(QStringLiteral("1193"));
  resize(kSize);
  OnInitDialog();
}

CDlgInfo::~CDlgInfo() { HideNow(); }

void CDlgInfo::OnInitDialog() {
  // Set before ClientArea is called, which works from this rectangle and not from the widget's
  // current size.
  m_rcInit = QRect(QPoint(0, 0), kSize);
  const QRect work = screenRect(true);
  m_left = work.x() + work.width() - m_rcInit.width();
  // With 260 by 120 and a caption of 24, the client area is 260 by 96, and the margins leave 240
  // by 76 at 10,34.
  const QRect client = ClientArea().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
  // The second line is never shown, so the message has the whole client area.
  m_text->setGeometry(client);
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setWordWrap(true);
  // The height is the remainder after the upper two thirds, so rounding loses no row: of 76, 50 go
  // above and 26 remain.
  m_second->setGeometry(client.x(), client.y() + client.height() * 2 / 3, client.width(),
                        client.height() - client.height() * 2 / 3);
  m_second->setAlignment(Qt::AlignCenter);
  for (CColorStatic* text : {m_text, m_second}) {
    text->SetTextColor(RGB(255, 255, 255));
    text->hide();
  }
}

QWidget* CDlgInfo::GetDlgItem(int id) const {
  return id == 1155 ? m_text : id == 1193 ? m_second : nullptr;
}

QRect CDlgInfo::ClientArea() const {
  return QRect(0, kCaptionHeight, m_rcInit.width(), m_rcInit.height() - kCaptionHeight);
}

QRect CDlgInfo::PictureRect() const { return ClientArea().adjusted(5, 5, -5, -20); }

// The shown height is not reset, so a notice arriving during a fall rises from where the pop-up
// stands, and one arriving during the stay gets a full new stay. The picture flag is cleared here,
// so LoadPicture has to come after this call.
void CDlgInfo::ShowInfo(const QString& text, const QString& second) {
  DebugTrace(u"Notice: %s\n", QString(text).replace('\n', " | "));
  m_text->clear();
  m_second->clear();
  m_bHasPicture = FALSE;
  m_text->show();
  m_second->hide();
  setWindowTitle(GetLanText(10163));
  // The detail (why something failed) is read under the message.
  const QString shown = second.isEmpty() ? text : text + u'\n' + second;
  const NoticeFit fit = FitNotice(shown, font(), m_text->contentsRect().size());
  // Starts from the dialog's own font, which is never shrunk here, so a long notice does not make
  // the next one small.
  QFont sized = font();
  sized.setPixelSize(fit.pixelSize);
  m_text->setFont(sized);
  m_text->setText(fit.text);
  // The corner of the work area: the work area may have changed since the last notice.
  const QRect work = screenRect(true);
  m_left = work.x() + work.width() - m_rcInit.width();
  MoveToShownHeight();
  if (!isVisible())
    show();
  SetTimer(kRiseTimer, kRiseMs);
  update();
}

// With the height back at 0, the next ShowInfo starts again from the lower edge.
void CDlgInfo::HideNow() {
  m_nShownHeight = 0;
  const QRect work = screenRect(true);
  move(m_left, work.y() + work.height());
  hide(); // no height left to show
  for (UINT_PTR timer : {kStayTimer, kRiseTimer, kFallTimer})
    KillTimer(timer);
}

BOOL CDlgInfo::LoadPicture(const QString& path) {
  m_strPicturePath = path;
  // A file that loads but holds an empty picture counts as a failure.
  m_bHasPicture = m_picture.Load(path) && !m_picture.IsEmpty();
  update();
  return m_bHasPicture;
}

void CDlgInfo::OnTimer(UINT_PTR id) {
  switch (id) {
  case kRiseTimer: return OnRise();
  case kStayTimer: return OnStay();
  case kFallTimer: return OnFall();
  default: return;
  }
}

// Stops the other two timers on each tick, because ShowInfo starts the rise without stopping them.
// The height is tested before the step: 120 is not above 120, so it goes to 122, and the tick
// after that starts the stay with the pop-up 2 pixels clear of the edge.
void CDlgInfo::OnRise() {
  KillTimer(kFallTimer);
  KillTimer(kStayTimer);
  if (m_nShownHeight > m_rcInit.height()) {
    KillTimer(kRiseTimer);
    DebugTrace(u"CDlgInfo: up at %d,%d\n", x(), y());
    SetTimer(kStayTimer, kStayMs);
    return;
  }
  m_nShownHeight += kStepPixels;
  MoveToShownHeight();
}

// With the pointer over it, the timer simply runs on, so the next look comes a whole period later:
// a pointer that leaves after 6 seconds is noticed at 10.
void CDlgInfo::OnStay() {
  if (IsCursorOver())
    return;
  KillTimer(kStayTimer);
  SetTimer(kFallTimer, kFallMs);
}

// Sinks from 122 through 0 to -2, and the tick after that hides the window. A pointer over it
// turns the fall into a rise from the current height, at 10 ms a step instead of 5.
void CDlgInfo::OnFall() {
  KillTimer(kStayTimer);
  if (IsCursorOver()) {
    KillTimer(kFallTimer);
    SetTimer(kRiseTimer, kRiseAgainMs);
    return;
  }
  if (m_nShownHeight >= 0) {
    m_nShownHeight -= kStepPixels;
    MoveToShownHeight();
    return;
  }
  m_second->clear();
  m_bHasPicture = FALSE;
  KillTimer(kFallTimer);
  hide(); // fallen below the screen; the next notice is placed anew
}

void CDlgInfo::MoveToShownHeight() {
  const QRect screen = screenRect(false);
  // On a screen 1080 high starting at 0, a shown height of 122 puts the top at 958. The size stays
  // whole; what lies below the edge is simply off the screen.
  setGeometry(m_left, screen.y() + screen.height() - m_nShownHeight, m_rcInit.width(),
              m_rcInit.height());
  update();
}

// The window is transparent for input and cannot rely on enter and leave events, so the pointer's
// global position is compared with the frame.
bool CDlgInfo::IsCursorOver() const {
  return isVisible() && frameGeometry().contains(QCursor::pos());
}

void CDlgInfo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorRefToQColor(kBackground));
  const QRect caption(0, 0, width(), kCaptionHeight);
  p.fillRect(caption, ColorRefToQColor(kCaptionBackground));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(caption.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
  if (m_bHasPicture) {
    const QRect r = PictureRect();
    // QRect's right() and bottom() name the last column and row inside, so one is added to get the
    // outer edges: 5, 29, 255, 100 at the fixed size.
    m_picture.Render(&p, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  }
}

void CDlgInfo::closeEvent(QCloseEvent* event) {
  // Closing must also stop the timers, or they would go on moving a closed window.
  HideNow();
  event->accept();
}
