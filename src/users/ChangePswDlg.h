#pragma once
// TChangePswDlg: the logged-in user changes the own password (old one checked, new one stored as
// its hash) and the program starts anew. Cancel stores nothing.

#include "widgets/BaseDialog.h"

#include <QImage>

class QLineEdit;

class TChangePswDlg : public TBaseDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 313;

  explicit TChangePswDlg(QWidget* parent = nullptr);

  QWidget* GetDlgItem(int id) const;
  void OnOK();

  void accept() override { OnOK(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage m_background;
  QLineEdit* m_old;
  QLineEdit* m_new;
  QLineEdit* m_confirm;
};
