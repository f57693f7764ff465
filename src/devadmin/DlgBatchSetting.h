#pragma once
// The batch-setting dialog (1685), opened by the tool menu: a device tree with check boxes (areas
// and devices) on the left, and the time page or the IR-cut page beside it, chosen by the two
// buttons above them. The pages send to the IP cameras ticked in the tree. Closing the dialog
// stops a run and waits for it.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class QPushButton;
class TCheckBoxTree;
class TDlgBatchIRCUTSet;
class TDlgBatchTimeSet;

class TDlgBatchSetting : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1685;
  static constexpr int IDC_TREE = 1263;
  static constexpr int IDC_SHOW_TIME = 16116;
  static constexpr int IDC_SHOW_IRCUT = 16117;

  explicit TDlgBatchSetting(QWidget* parent = nullptr);
  ~TDlgBatchSetting() override;

  int DoModal() { return exec(); }
  void ShowTimePage();
  void ShowIrcutPage();

  TCheckBoxTree* Tree() const { return m_tree; }
  TDlgBatchTimeSet* TimePage() const { return m_timePage; }
  TDlgBatchIRCUTSet* IrcutPage() const { return m_ircutPage; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  TCheckBoxTree* m_tree = nullptr;
  QPushButton* m_showTime = nullptr;
  QPushButton* m_showIrcut = nullptr;
  TDlgBatchTimeSet* m_timePage = nullptr;
  TDlgBatchIRCUTSet* m_ircutPage = nullptr;
};
