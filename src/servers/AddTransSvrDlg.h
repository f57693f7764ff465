#pragma once
// The add dialog of a transfer server (318): five text fields, ended with IDOK only when the
// checks of StreamSvrRules and the duplicate test against the StreamSvrMng table pass.

#include "servers/StreamSvrRules.h"
#include "widgets/FramedDialog.h"

#include "platform/WinTypes.h"

class QLineEdit;

class TAddTransSvrDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 318;
  static constexpr int IDC_NAME = 1157;
  static constexpr int IDC_ADDRESS = 1502;
  static constexpr int IDC_PORT = 1123;
  static constexpr int IDC_INSTALL = 1178;
  static constexpr int IDC_WEB_PORT = 16361;

  explicit TAddTransSvrDlg(QWidget* parent = nullptr);

  int DoModal() { return exec(); }
  void OnOK();
  ServerFields Fields() const;

  // Reads the StreamSvrMng rows and compares; a database error counts as no duplicate.
  static ServerDuplicate CheckNewServerDuplicate(const QString& name, const QString& address);

private:
  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLineEdit* m_port = nullptr;
  QLineEdit* m_install = nullptr;
  QLineEdit* m_webPort = nullptr;
};

// The StreamSvrMng rows in SvrID order.
std::vector<ServerRow> ReadServerRows();
// Shows the refusal in the system's message box.
void ShowServerRefusal(const ServerRefusal& refusal);
