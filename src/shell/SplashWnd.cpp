/*
 * Shows one picture window at a time in the middle of the primary screen, fades it in and removes
 * it after a delay or at a key or mouse press. EnableSplashScreen has to set the flag before
 * ShowSplashScreen does anything. OnCreate then starts the fade timer, OnTimer swaps it for the
 * hide timer, and both that timer and PreTranslateAppMessage end in HideSplashScreen. They share
 * the file-level pointer to the window that is up.
 */
#include "shell/SplashWnd.h"

#include "foundation/DebugTrace.h"
#include "foundation/IniFile.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"
#include "widgets/SkinLayout.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

int splashFlag = 0;
CSplashWnd* currentSplash = nullptr;

constexpr int kCorner = 6;
const QColor kTextGrey(128, 128, 128);

bool isPress(const QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress: return true;
  case QEvent::MouseButtonPress:
  case QEvent::NonClientAreaMouseButtonPress: {
    const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
  }
  default: return false;
  }
}

} // namespace

CSplashWnd::CSplashWnd(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_strPicturePath(Skin::Path(QStringLiteral("Splash.png"))), m_owner(owner) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  m_picture = QImage(m_strPicturePath);
  if (m_picture.isNull())
    DebugTrace(u"Splash: %s does not load\n", m_strPicturePath);
  setGeometry(0, 0, m_picture.width(), m_picture.height());
}

CSplashWnd::~CSplashWnd() {
  // HideSplashScreen has already cleared the pointer; this covers a splash destroyed another way,
  // such as with its owner, and leaves a newer one alone.
  if (currentSplash == this)
    currentSplash = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable) { splashFlag = enable ? 1 : 0; }

CSplashWnd* CSplashWnd::Current() { return currentSplash; }

void CSplashWnd::ShowSplashScreen(QWidget* owner) {
  if (!splashFlag || currentSplash)
    return;
  currentSplash = new CSplashWnd(owner);
  currentSplash->OnCreate();
}

void CSplashWnd::OnCreate() {
  // Fully transparent before show(), or the picture would flash up before the fade's first step.
  setWindowOpacity(0.0);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->geometry();
    move(desktop.x() + (desktop.width() - width()) / 2,
         desktop.y() + (desktop.height() - height()) / 2);
  }
  show();
  repaint();
  SetTimer(kFadeTimer, kFadeStepMs);
}

void CSplashWnd::HideSplashScreen() {
  // Cleared first, so a call that arrives while the window closes finds nothing and returns.
  CSplashWnd* splash = std::exchange(currentSplash, nullptr);
  if (!splash)
    return;
  QPointer<QWidget> owner = splash->m_owner;
  splash->KillTimer(kFadeTimer);
  splash->KillTimer(kHideTimer);
  splash->close(); // deletes it
  if (owner)
    owner->repaint();
}

int CSplashWnd::PreTranslateAppMessage(const QEvent* event) {
  if (!currentSplash || !isPress(event))
    return 0;
  HideSplashScreen();
  return 1;
}

// The fade stands where the original's blocking animation stood: the half second before the
// splash goes starts once it is fully shown.
void CSplashWnd::OnTimer(UINT_PTR id) {
  if (id == kHideTimer)
    return HideSplashScreen();
  m_nFadeSteps += 1;
  // Ticks are counted, not elapsed time, so late timer events stretch the fade.
  const bool faded = m_nFadeSteps * kFadeStepMs >= kFadeMs;
  setWindowOpacity(faded ? 1.0 : double(m_nFadeSteps * kFadeStepMs) / kFadeMs);
  if (faded) {
    KillTimer(kFadeTimer);
    SetTimer(kHideTimer, kHideDelayMs);
  }
}

QString CSplashWnd::ReadVersion() {
  return CIniFile(QStringLiteral("data"), Folders::FindFile(QStringLiteral("Verinfo.ini")))
      .GetString(QStringLiteral("Version"));
}

QImage CSplashWnd::Compose() const {
  QImage image(m_picture.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // A picture that failed to load gives a null image, which a QPainter cannot draw on.
  if (image.isNull())
    return image;
  const int w = image.width();
  const int h = image.height();
  QPainter p(&image);
  p.drawImage(0, 0, m_picture);
  p.setPen(kTextGrey);
  // Each text stays inside its rectangle.
  auto draw = [&p](const QRect& r, int points, int align, const QString& text) {
    p.setClipRect(r);
    p.setFont(QFont(QStringLiteral("Arial"), points));
    p.drawText(r, align | Qt::AlignTop | Qt::TextSingleLine, text);
  };
  // A QRect built from two points includes both: in a 600 by 400 picture this text gets x 260 to
  // 519 and the version x 522 to 579.
  draw(QRect(QPoint(260, h - 25), QPoint(w - 81, h - 1)), 12, Qt::AlignLeft, GetLanText(10218));
  const QString version = ReadVersion();
  draw(QRect(QPoint(w - 78, h - 20), QPoint(w - 21, h - 1)), 8, Qt::AlignHCenter, version);
  DebugTrace(u"Version =%s\n", version);
  return image;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode replaces the window's pixels, alpha included, instead of blending over them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, Compose());
}

// Cuts magenta pixels out of the window's shape, but only in the four 6 by 6 corners; the same
// colour elsewhere stays. The valid() test covers pictures smaller than a corner.
void CSplashWnd::SetRegionFromPicture(const QImage& image) {
  QRegion region(rect());
  const int w = image.width();
  const int h = image.height();
  const QPoint corners[] = {{0, 0}, {w - kCorner, 0}, {0, h - kCorner}, {w - kCorner, h - kCorner}};
  for (const QPoint& corner : corners)
    for (int y = corner.y(); y < corner.y() + kCorner; ++y)
      for (int x = corner.x(); x < corner.x() + kCorner; ++x)
        if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
          region -= QRect(x, y, 1, 1);
  setMask(region);
}
