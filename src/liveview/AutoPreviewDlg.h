#pragma once
// The auto-preview dialog (228): a check box, a button and a tree, kept as the program has it.
// Nothing opens it; its split-mode message only answers 1 and its button does nothing.

#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

class CAutoPreviewDlg : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 228;
  static constexpr int IDC_AUTO = 1107, IDC_BUTTON = 1223, IDC_TREE = 1105;

  explicit CAutoPreviewDlg(QWidget* parent = nullptr);
  ~CAutoPreviewDlg() override;

  int WindowCount() const { return m_windowCount; }
  QCheckBox* AutoBox() const { return m_auto; }
  QPushButton* Button() const { return m_button; }
  QTreeWidget* Tree() const { return m_tree; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void OnButton() {}

  int m_windowCount = 4;
  QCheckBox* m_auto = nullptr;
  QPushButton* m_button = nullptr;
  QTreeWidget* m_tree = nullptr;
};
