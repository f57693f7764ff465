#pragma once
// An empty child panel (dialog template 194): 124 x 107 dialog units in Arial 9 points, holding
// one static text "Static" at (21, 37), 25 x 8 units. It has no behaviour of its own.

#include <QDialog>
#include <QFont>
#include <QRect>

class QLabel;

// Dialog units to pixels for a font: horizontal units are a quarter, vertical an eighth of the
// font's average character width and height.
QRect DialogUnitsToPixels(const QRect& units, const QFont& font);

class CPreZoomWndDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 194;

  explicit CPreZoomWndDlg(QWidget* parent = nullptr);

  QLabel* Label() const { return label_; }

private:
  QLabel* label_;
};
