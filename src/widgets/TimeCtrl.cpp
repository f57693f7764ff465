/*
 * Draws a clock face with date and processor load, repainted by a timer that runs only after
 * StartTimer. A tick merely calls update(); paintEvent then has Render build a whole frame in an
 * image, through DrawClock and DrawDigit, and copies it to the widget in one go. The time and the
 * load come from the replaceable functions Now and CpuUsage.
 */
#include "widgets/TimeCtrl.h"

#include "foundation/LanTable.h"
#include "foundation/SystemInfo.h"
#include "widgets/ColorRef.h"

#include <QPainter>

#include <unistd.h>

CTimeCtrl::CTimeCtrl(QWidget* parent) : QWidget(parent) {
  // The members exist as the original's did, as windows that are never shown.
  for (QWidget* member : std::initializer_list<QWidget*>{&m_digit1, &m_digit2, &m_static1,
                                                         &m_static2, &m_static3, &m_static4,
                                                         &m_digit3, &m_digit4, &m_digit5,
                                                         &m_digit6})
    member->hide();
  // Qt need not clear the background first, because the frame drawn in paintEvent covers the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  CpuUsage = [] { return GetProcessCpuUsage(DWORD(::getpid())); };
  m_timer.setInterval(kTimerMs);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
}

void CTimeCtrl::StartTimer() {
  // Starting a running QTimer again would restart its interval, so repeated calls could delay the
  // next tick.
  if (m_timerStarted)
    return;
  m_timer.start();
  m_timerStarted = TRUE;
}

void CTimeCtrl::ShowDisabled() {
  setEnabled(false);
  m_digit1.SetLitColour(0xC8C8C8);
  m_digit2.SetLitColour(0xC8C8C8);
  m_digit3.SetLitColour(0x646464);
  m_digit4.SetLitColour(0x646464);
}

void CTimeCtrl::OnTimer(UINT id) {
  if (id == kTimerId)
    update();
}

void CTimeCtrl::DrawDigit(QPainter* painter, int l, int t, int r, int b, int value,
                          bool colon) const {
  const QColor fore = ColorRefToQColor(m_foreground);
  // Colon dots are plain filled squares. QRect includes its second corner, hence r - 1 and b - 1:
  // a dot from x to x + 3 is 3 pixels wide.
  if (value == 16 && colon) {
    painter->fillRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), fore);
    return;
  }
  DrawLcdDigit(painter, l, t, r, b, value, m_thickness, m_half, fore,
               ColorRefToQColor(m_background));
}

void CTimeCtrl::DrawClock(QPainter* painter) const {
  // The time is read once, so that the digits and the date agree even when midnight passes during
  // the drawing.
  const QDateTime now = Now();
  const QTime time = now.time();
  const int m = m_margin;
  const int values[] = {time.hour() / 10,   time.hour() % 10,   time.minute() / 10,
                        time.minute() % 10, time.second() / 10, time.second() % 10};
  // Two digits, a colon, two digits, a colon, two digits; 4 pixels between all of them.
  int x = m;
  // With a margin of 8 the digits start at x 8, 24, 47, 63, 86 and 102 and the colons at 40 and
  // 79. The last digit ends at 114, the right edge used for the two text lines below.
  for (int i = 0; i < 6; ++i) {
    DrawDigit(painter, x, m, x + 12, m + 20, values[i], false);
    x += 16;
    if (i == 1 || i == 3) {
      DrawDigit(painter, x, m + 4, x + 3, m + 7, 16, true);
      DrawDigit(painter, x, m + 13, x + 3, m + 16, 16, true);
      x += 7;
    }
  }
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  painter->save();
  painter->setFont(font);
  painter->setPen(ColorRefToQColor(m_foreground));
  const QDate date = now.date();
  painter->drawText(QRect(QPoint(m, 38), QPoint(114, 53)), Qt::AlignHCenter | Qt::AlignTop,
                    QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()));
  // An empty CpuUsage function shows as 0%, since calling it would throw.
  painter->drawText(QRect(QPoint(m, 63), QPoint(114, 78)), Qt::AlignHCenter | Qt::AlignTop,
                    GetLanText(10298) + QString::number(CpuUsage ? CpuUsage() : 0) + u'%');
  painter->restore();
}

QImage CTimeCtrl::Render(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(ColorRefToQColor(m_background));
  QPainter painter(&image);
  DrawClock(&painter);
  return image;
}

void CTimeCtrl::paintEvent(QPaintEvent*) {
  const QImage frame = Render(size());
  QPainter(this).drawImage(0, 0, frame);
}
