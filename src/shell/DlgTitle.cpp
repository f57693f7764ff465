/*
 * Stands in for the main window's title bar, with buttons, a title and a clock driven by a
 * one-second timer. OnInitDialog loads images, font and colour and starts the clock, while the
 * positions are read from the skin's layout at each resize. Minimise, close and drag are posted to
 * the main window as messages; lock and about are started from here.
 */
#include "shell/DlgTitle.h"

#include "device/ObjectRegistry.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "shell/ExitSoftDlg.h"
#include "shell/MainFrame.h"
#include "shell/QelDvrClientApp.h"
#include "widgets/SkinLayout.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QString kHeaderIni = QStringLiteral("header.ini");

LayoutRect ControlRect(const char* key, QSize client) {
  return ReadControlRect(kHeaderIni, QString::fromLatin1(key), LayoutMode::EdgeRelative, client);
}
} // namespace

// The fields are padded with zeros, so the text keeps its length: day 5 of month 3 gives 05-03
// with the year last for index 3, and 03-05 with the year first for the others.
QString FormatClockText(const QDateTime& at, int languageIndex) {
  const QDate d = at.date();
  const QTime t = at.time();
  if (languageIndex == 3)
    return QString::asprintf("%02d-%02d-%04d %02d:%02d:%02d", d.day(), d.month(), d.year(),
                             t.hour(), t.minute(), t.second());
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second());
}

CDlgTitle::CDlgTitle(QWidget* parent)
    : QWidget(parent), m_lock(this), m_min(this), m_close(this), m_about(this), m_buttonBg(this),
      m_title(this), m_clock(this), m_background(Skin::MainPath(QStringLiteral("header_bg.png"))) {
  setObjectName(QStringLiteral("CDlgTitle"));
  // Siblings created later lie on top in Qt, so without this the background would cover the four
  // buttons constructed before it.
  m_buttonBg.lower();
  connect(&m_lock, &QAbstractButton::clicked, this, [this] { OnLock(); });
  connect(&m_min, &QAbstractButton::clicked, this, [this] { OnMinimize(); });
  connect(&m_close, &QAbstractButton::clicked, this, [this] { OnClose(); });
  connect(&m_about, &QAbstractButton::clicked, this, [this] { OnAbout(); });
}

CDlgTitle::~CDlgTitle() { KillTimer(kClockTimer); }

BOOL CDlgTitle::OnInitDialog() {
  m_lock.SetImage(Skin::MainPath(QStringLiteral("lock.png")), FALSE);
  m_min.SetImage(Skin::MainPath(QStringLiteral("min.png")), FALSE);
  m_close.SetImage(Skin::MainPath(QStringLiteral("close.png")), FALSE);
  m_about.SetImage(Skin::MainPath(QStringLiteral("help.png")), FALSE);
  m_buttonBg.SetImage(Skin::MainPath(QStringLiteral("title_btn_bg.png")), TRUE, TRUE, 0);
  QFont font(QStringLiteral("Arial"));
  // The skin gives the size in tenths of a point: 105 means 10.5. A missing or unreadable value
  // becomes 0 and leaves the font's default size.
  const int tenths =
      ReadSkinValue(kHeaderIni, QStringLiteral("TITLE"), QStringLiteral("FONTSIZE")).toInt();
  if (tenths > 0)
    font.setPointSizeF(tenths / 10.0);
  const COLORREF color =
      ReadSkinColor(kHeaderIni, QStringLiteral("TITLE"), QStringLiteral("COLOR"));
  for (CColorStatic* text : {&m_title, &m_clock}) {
    text->setFont(font);
    text->SetTextColor(color);
  }
  m_title.setText(GetLanText(10001));
  // Called once by hand, since the timer's first tick comes only after a second and the clock
  // would be blank until then.
  UpdateClock();
  SetTimer(kClockTimer, 1000);
  return TRUE;
}

void CDlgTitle::UpdateClock() {
  m_clock.setText(FormatClockText(Clock::instance().now(), TheApp().m_nLanguage));
  repaint();
}

void CDlgTitle::OnTimer(UINT_PTR id) {
  if (id == kClockTimer)
    UpdateClock();
}

void CDlgTitle::resizeEvent(QResizeEvent*) {
  const QSize client = size();
  const LayoutRect title = ControlRect("STATIC_TITLE", client);
  // The left edge is fixed at 10; only the top and the size come from the layout.
  m_title.setGeometry(10, title.top, title.width(), title.height());
  // Every control placed here takes the title's top, and its own is ignored: with the title at 4,
  // a button whose entry says 8 still sits at 4. The rectangles depend on the client size, so they
  // are read again on each resize.
  auto place = [&](QWidget& control, const char* key) {
    const LayoutRect r = ControlRect(key, client);
    control.setGeometry(r.left, title.top, r.width(), r.height());
  };
  place(m_clock, "STATIC_TIME");
  place(m_buttonBg, "STATIC_BTN_BG");
  place(m_lock, "BTN_LOCK");
  place(m_min, "BTN_MIN");
  place(m_close, "BTN_CLOSE");
  place(m_about, "BTN_ABOUT");
}

void CDlgTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void CDlgTitle::RunLockDialog() { RunScreenLock(window()); }

// Goes through the virtual RunLockDialog so that a subclass can replace the modal lock, which
// otherwise holds this call until it closes.
void CDlgTitle::OnLock() { RunLockDialog(); }

void CDlgTitle::OnMinimize() { PostMessage(GetMainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CDlgTitle::OnClose() { PostMessage(GetMainWindow(), WM_CLOSE, 0, 0); }

void CDlgTitle::OnAbout() {
  TheApp().OnAppAbout();
  update();
}

// The position sent is relative to this strip, with fractions cut off: 12.7 is posted as 12.
void CDlgTitle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    PostMessage(GetMainWindow(), WM_TITLE_DRAG_START, WPARAM(event->position().x()),
                LPARAM(event->position().y()));
}

// Sends no position, only 1 or 0 for whether the left button is held, so a move with just the
// right button down sends 0.
void CDlgTitle::mouseMoveEvent(QMouseEvent* event) {
  PostMessage(GetMainWindow(), WM_TITLE_DRAG_MOVE, (event->buttons() & Qt::LeftButton) ? 1 : 0, 0);
}

// Qt delivers the release to the widget that took the press, so the main window learns of the
// drag's end through this message.
void CDlgTitle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    PostMessage(GetMainWindow(), WM_LBUTTONUP, 0, 0);
}
