#pragma once
// The about box, in the dialog frame: the program's name, its version ("Verinfo.ini") and a few
// lines of text.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class QLabel;

class CAboutDlg : public CFramedDialog {
public:
  static constexpr UINT IDD = 100;
  static constexpr int IDC_TEXT_LINE = 1262;
  static constexpr int IDC_PROGRAM_NAME = 1263;
  static constexpr int IDC_NAME_LABEL = 1208;
  static constexpr int IDC_VERSION_LABEL = 1264;
  static constexpr int IDC_VERSION = 1210;

  explicit CAboutDlg(QWidget* parent = nullptr);

  // A static or the OK button (1) by its id; null for any other.
  QWidget* GetDlgItem(int id) const;
  int DoModal() { return exec(); }
  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

private:
  BOOL OnInitDialog();

  QLabel* m_name = nullptr;
  QLabel* m_line = nullptr;
  QLabel* m_nameLabel = nullptr;
  QLabel* m_versionLabel = nullptr;
  QLabel* m_version = nullptr;
  QWidget* m_ok = nullptr;
};
