#pragma once
// The transfer-server management page (332): a tree of the servers under one root, the fields of
// the clicked server, the devices routed through it, and the add, change, delete and detach
// commands. Every change goes to StreamSvrMng or DevMng.VtduID first and, only when the
// statement succeeded, to the registry (VtduMgr), the tree and the device objects. Only
// administrators change anything.

#include "platform/WinTypes.h"
#include "servers/StreamSvrRules.h"
#include "widgets/BaseDialog.h"

#include <array>

class CColorStatic;
class CPngButton;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ReportListCtrl;
class VtduInfo;

class TStreamSvrMngDlg : public TBaseDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 332;
  static constexpr int IDC_TREE = 1318;
  static constexpr int IDC_DEVICE_LIST = 16053;
  static constexpr int IDC_CLOSE = 1581;
  static constexpr int IDC_TITLE = 1001;
  static constexpr int IDC_NAME = 16059;
  static constexpr int IDC_ADDRESS = 1125;
  static constexpr int IDC_PORT = 1113;
  static constexpr int IDC_INSTALL = 1178;
  static constexpr int IDC_WEB_PORT = 16361;
  static constexpr int IDC_MODIFY = 1292;
  static constexpr int IDC_ASSOCIATE = 16054;
  static constexpr UINT ID_ADD_SERVER = 32958;
  static constexpr UINT ID_DELETE_SERVER = 32959;
  static constexpr UINT ID_DETACH_DEVICE = 34000;

  explicit TStreamSvrMngDlg(QWidget* parent = nullptr);

  BOOL OnInitDialog();
  int DoModal();

  void OnTreeClick(QTreeWidgetItem* item);
  void OnTreeRightClick(QTreeWidgetItem* item, QPoint globalPos);
  void OnListRightClick(int row, QPoint globalPos);
  BOOL OnCommand(UINT id);
  void OnAddServer();
  void OnModifyServer();
  void OnDeleteServer();
  void OnDetachDevice();
  void OnAssociateDevices();

  QTreeWidget* Tree() const { return m_tree; }
  ReportListCtrl* DeviceList() const { return m_list; }
  QTreeWidgetItem* RootItem() const { return m_root; }
  QTreeWidgetItem* SelectedItem() const { return m_selected; }
  bool FieldsShown() const;
  int m_nListRow = -1; // the row of the device list's last right click

protected:
  // The add dialog; tests drive the real one.
  virtual int RunAddDialog(ServerFields& fields);
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillServerTree();
  QTreeWidgetItem* InsertServerNode(const VtduInfo& info);
  void ShowServerFields(bool show);
  void ClearFields();
  ServerFields PageFields() const;
  int SelectedServer() const;
  bool MayChange() const;
  void Layout();

  QTreeWidget* m_tree = nullptr;
  ReportListCtrl* m_list = nullptr;
  CPngButton* m_close = nullptr;
  CColorStatic* m_title = nullptr;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLineEdit* m_port = nullptr;
  QLineEdit* m_install = nullptr;
  QLineEdit* m_webPort = nullptr;
  std::array<QWidget*, 15> m_fields{};
  QTreeWidgetItem* m_root = nullptr;
  QTreeWidgetItem* m_selected = nullptr;
};

// The registry record of a server as the page stores it: texts as the records keep them, the
// ports as the leading numbers of their texts, no channels.
VtduInfo ServerRecord(int svrId, const ServerFields& fields);
