#pragma once
// The tool menu: log search, screen lock, about, batch settings and timing tasks. The right view
// holds it without creating its window.

#include "users/PageRights.h"
#include "widgets/SkinDialog.h"

class TMenuToolDlg : public CSkinDialog {
public:
  static constexpr UINT IDD = 307;
  static constexpr int kLogQueryRight = GuardOf(GuardedPage::LogQuery).right;

  explicit TMenuToolDlg(QWidget* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnButtonClicked(const QString& name) override;
  void OnLabelClicked(const QString& name) override;

protected:
  // The screen lock; tests replace it.
  virtual void RunLock();
};
