#pragma once
// A static text that shows its text word-wrapped over its whole area, as many whole lines as fit.

#include <QLabel>

class TAutoLineStatic : public QLabel {
  Q_OBJECT

public:
  explicit TAutoLineStatic(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};
