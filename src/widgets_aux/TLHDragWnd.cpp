#include "widgets_aux/TLHDragWnd.h"

#include "widgets/PaintHelpers.h"
#include "widgets_aux/SysColors.h"

#include <QGuiApplication>
#include <QPainter>

bool CTLHDragWnd::LoadLayeredFunctions() {
  // Window opacity needs a window system that composes; the headless ones do not.
  static const bool available = [] {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
  }();
  return available;
}

CTLHDragWnd::CTLHDragWnd()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      layered_(LoadLayeredFunctions()) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setEnabled(false);
  if (layered_)
    setWindowOpacity(kLayeredOpacity);
}

bool CTLHDragWnd::Create(int left, int top, int right, int bottom) {
  if (right < left || bottom < top)
    return false;
  setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  return true;
}

int CTLHDragWnd::Show() {
  show();
  raise();
  return 1;
}

int CTLHDragWnd::Hide() {
  hide();
  return 1;
}

void CTLHDragWnd::PaintFace(QPainter* p, const QRect& rect, bool layered) {
  if (layered) {
    p->fillRect(rect, GetSysColor(COLOR_BTNSHADOW));
    return;
  }
  p->fillRect(rect, GetSysColor(COLOR_BTNFACE));
  Draw3dRect(p, rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void CTLHDragWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintFace(&p, rect(), layered_);
}
