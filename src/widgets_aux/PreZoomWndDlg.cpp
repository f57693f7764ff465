#include "widgets_aux/PreZoomWndDlg.h"

#include <QFontMetrics>
#include <QLabel>

QRect DialogUnitsToPixels(const QRect& units, const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the Latin letters, as the dialog manager measures it.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  const int baseY = metrics.height();
  return QRect(units.x() * baseX / 4, units.y() * baseY / 8, units.width() * baseX / 4,
               units.height() * baseY / 8);
}

CPreZoomWndDlg::CPreZoomWndDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Widget); // a child panel, not a window of its own
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  setFont(font);
  const QRect area = DialogUnitsToPixels(QRect(0, 0, 124, 107), font);
  resize(area.size());
  label_ = new QLabel(QStringLiteral("Static"), this);
  label_->setGeometry(DialogUnitsToPixels(QRect(21, 37, 25, 8), font));
}
