#pragma once
// The timing-task dialog (1692), opened by the tool menu: one tab, the IR-cut task. OK applies
// the page and leaves the dialog open; Cancel closes it.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class QPushButton;
class QTabWidget;
class TDlgTaskIrcut;

class TDlgTimingTaskExec : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1692;
  static constexpr int IDC_TAB = 16138;

  explicit TDlgTimingTaskExec(QWidget* parent = nullptr);

  int DoModal() { return exec(); }
  void OnOK();

  TDlgTaskIrcut* IrcutPage() const { return m_page; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QTabWidget* m_tab = nullptr;
  TDlgTaskIrcut* m_page = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};
