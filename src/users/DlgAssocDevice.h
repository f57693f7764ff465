#pragma once
// TDlgAssocDevice: the choice of the areas, devices and channels to assign, on a copy of the main
// device tree with check boxes. IDOK leaves every checked object and the areas above it in the
// caller's list, from the root down; IDCANCEL leaves it empty. The tree starts with the given
// assignment checked, so that an OK without a change stores it unchanged.

#include "users/UserStore.h"
#include "widgets/FramedDialog.h"

#include <vector>

class CDeviceBase;
class TCheckBoxTree;

class TDlgAssocDevice : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1667;

  TDlgAssocDevice(std::vector<CDeviceBase*>& chosen, const std::vector<AssignmentRow>& assigned,
                  QWidget* parent = nullptr);

  int DoModal() { return exec(); }
  TCheckBoxTree* Tree() const { return m_tree; }

  void accept() override;
  void reject() override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::vector<CDeviceBase*>& m_chosen;
  TCheckBoxTree* m_tree;
  QWidget* m_buttons;
};
