#pragma once
// TUserManagerDlg: the users page. An administrator gets the user list with add and delete, the
// information page of the selected user and the device-assignment page behind two page
// buttons; an ordinary user gets only the own information page, rights not editable. The
// administrator's own row can be neither deleted nor re-assigned nor given other rights. The
// highlighted row is the selection, whether a click or a key moved it.

#include "users/UserDialogs.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;
class TDlgDeviceAssign;
class TDlgUserInfo;

class TUserManagerDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 317;

  explicit TUserManagerDlg(QWidget* parent = nullptr);

  void ShowPage(int page);
  int CurrentPage() const { return m_page; }
  void FillUserList();
  void SelectCurrentUser();
  void OnUserListClick(int row);
  void OnAddUser();
  void OnDeleteUser();

  QTreeWidget* List() const { return m_list; }
  TDlgUserInfo* InfoPage() const { return m_info; }
  TDlgDeviceAssign* AssignPage() const { return m_assign; }
  int SelectedRow() const { return m_selectedRow; }
  int SelectedUserID() const { return m_selectedUserId; }
  QWidget* GetDlgItem(int id) const { return FindDlgItem(this, id); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void AppendRow(int userId, const QString& name);
  void Renumber();
  void SelectRow(int row);
  void TraceRowPlaces();
  // Enables what the rules allow on the selected user.
  void ApplySelectionRights();

  QTreeWidget* m_list;
  QPushButton* m_add;
  QPushButton* m_delete;
  QPushButton* m_infoButton;
  QPushButton* m_devicesButton;
  TDlgUserInfo* m_info;
  TDlgDeviceAssign* m_assign;
  int m_page = 0;
  int m_selectedRow = -1;
  int m_selectedUserId = -1;
  int m_adminRow = -1;
  bool m_administrator = false;
};
