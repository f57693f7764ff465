#pragma once
// TDlgAdvancedParam: the modal dialog that hosts the file-server and HTTP-server pages beside a
// tree that selects the page shown by a click. The joystick page lives with the dialog too, but no
// tree item leads to it, so it is never shown. OK applies the file page, then the HTTP page, and
// closes only when both accept their values; a refusal brings the refusing page to the front
// with its message. Values a page applied stay applied, also when a later page refuses or the
// dialog is cancelled.
// The pages start and stop listening services, so only administrators open the dialog.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"
#include "widgets/TreeCtrlBT.h"

#include <map>

class CAdvancedPage;
class TDlgJoyConfig;
class QTreeWidgetItem;

class TDlgAdvancedParam : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 296;
  static constexpr int IDC_TREE = 1106;

  explicit TDlgAdvancedParam(QWidget* parent = nullptr);

  // Runs the dialog for an administrator; anyone else gets the rights refusal and no dialog.
  static int Run(QWidget* parent);

  int DoModal() { return exec(); }
  void OnOK();
  // Shows the page of the item (none for the root or no item).
  void OnTreeClick(QTreeWidgetItem* item);

  CTreeCtrlBT* Tree() const { return m_tree; }
  CAdvancedPage* FilePage() const { return m_filePage; }
  CAdvancedPage* HttpPage() const { return m_httpPage; }
  TDlgJoyConfig* JoystickPage() const { return m_joystickPage; }
  QTreeWidgetItem* ShownItem() const { return m_shown; }

  void accept() override { OnOK(); }
  void reject() override { done(IDCANCEL); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QTreeWidgetItem* AddPageItem(QTreeWidgetItem* root, int textId, CAdvancedPage* page);
  QWidget* PageOf(QTreeWidgetItem* item) const;
  bool ApplyPage(CAdvancedPage* page);
  void PlaceControls();

  CTreeCtrlBT* m_tree;
  CAdvancedPage* m_filePage = nullptr;
  CAdvancedPage* m_httpPage = nullptr;
  TDlgJoyConfig* m_joystickPage = nullptr;
  std::map<CAdvancedPage*, QTreeWidgetItem*> m_items;
  QTreeWidgetItem* m_shown = nullptr;
  QWidget* m_buttons = nullptr;
};
