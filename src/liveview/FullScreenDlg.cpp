/*
 * Covers one screen with a frameless, flat blue window that stays up when the user tries to close
 * it, handing Esc to the owner's OnCancel.
 */
#include "liveview/FullScreenDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CFullScreenDlg::CFullScreenDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CFullScreenDlg"));
}

BOOL CFullScreenDlg::ShowFullScreen(QWidget* near) {
  QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return FALSE;
  setGeometry(screen->geometry());
  show();
  raise();
  return TRUE;
}

void CFullScreenDlg::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(69, 106, 187));
}

void CFullScreenDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

// The base reject is not called, so Esc alone never hides the window.
void CFullScreenDlg::reject() {
  if (OnCancel)
    OnCancel();
}
