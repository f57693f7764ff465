/*
 * Runs the users page: a list of accounts on the left, and beside it the information or the device
 * page of the selected one. A click, a key, an added user and a deleted user all end in the same
 * steps: move the highlight, set m_selectedUserId, load both pages, then apply the rules to the
 * controls. m_selectedRow, m_selectedUserId and m_adminRow have to agree with the list, so code
 * that adds or removes rows must update them too. An ordinary user skips the list altogether and
 * sees the own information page.
 */
#include "users/UserManagerDlg.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/WidgetHelpers.h"
#include "users/DlgAdduser.h"
#include "users/DlgDeviceAssign.h"
#include "users/DlgUserInfo.h"
#include "users/UserStore.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int kIdRole = Qt::UserRole;
const QSize kButtonSize(116, 28);

} // namespace

// The level is read once here; m_administrator then fixes for the widget's lifetime which layout
// resizeEvent uses.
TUserManagerDlg::TUserManagerDlg(QWidget* parent)
    : QWidget(parent), m_list(CreateControl<QTreeWidget>(this, 16099)),
      m_add(MakeButton(this, 16100, 10021)), m_delete(MakeButton(this, 16101, 10023)),
      m_infoButton(MakeButton(this, 16232, 11136)), m_devicesButton(MakeButton(this, 16097, 11137)),
      m_info(new TDlgUserInfo(this)), m_assign(new TDlgDeviceAssign(this)),
      m_administrator(CurrentActor().IsAdministrator()) {
  setObjectName(QStringLiteral("TUserManagerDlg"));
  for (QPushButton* button : {m_add, m_delete, m_infoButton, m_devicesButton})
    button->resize(kButtonSize);
  DebugTrace(u"TUserManagerDlg: administrator %d\n", int(m_administrator));
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  InsertListColumns(GetLanText(11035), m_list);
  // The highlighted row is the selection, whether a click or a key moved it.
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Qt reports a null item when the list loses its current row, and there is no user to load
    // then.
    if (item)
      OnUserListClick(m_list->indexOfTopLevelItem(item));
  });
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddUser(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteUser(); });
  connect(m_infoButton, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(m_devicesButton, &QPushButton::clicked, this, [this] { ShowPage(1); });
  // Keeps the name column in step after a rename on the information page. For an ordinary user
  // m_selectedRow stays -1, topLevelItem gives null and nothing is written.
  m_info->NameStored = [this](const QString& name) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(m_selectedRow))
      item->setText(1, name);
  };
  // Set by hand because m_page already starts at 0, so ShowPage(0) would return without touching
  // the visibility.
  m_assign->hide();
  m_info->show();
  if (m_administrator) {
    FillUserList();
  } else {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_infoButton, m_devicesButton, m_add, m_delete, m_list})
      w->hide();
    m_selectedUserId = CurrentActor().userId;
    m_info->ShowUser(m_selectedUserId);
    m_info->EnableRightsChecks(false);
  }
}

void TUserManagerDlg::ShowPage(int page) {
  if (page == m_page)
    return;
  m_page = page;
  m_info->setVisible(page == 0);
  m_assign->setVisible(page == 1);
}

void TUserManagerDlg::FillUserList() {
  m_list->clear();
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [UserList] order by UserID asc"));
       rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    // The own row is noted as its index right after appending: if it is the third row, the count
    // is 3 and m_adminRow becomes 2.
    AppendRow(VariantToInt(rs.Field(QStringLiteral("UserID"))),
              VariantToString(rs.Field(QStringLiteral("UserName"))));
    if (VariantToInt(rs.Field(QStringLiteral("UserLevel"))) == kAdministratorLevel &&
        VariantToInt(rs.Field(QStringLiteral("UserID"))) == CurrentActor().userId)
      m_adminRow = m_list->topLevelItemCount() - 1;
  }
  SelectCurrentUser();
}

// Goes back to the logged-in administrator's row. It relies on m_adminRow being right, so callers
// that move rows correct that index first.
void TUserManagerDlg::SelectCurrentUser() {
  SelectRow(m_adminRow);
  m_selectedUserId = CurrentActor().userId;
  m_info->ShowUser(m_selectedUserId);
  m_assign->ShowUserDevices(m_selectedUserId);
  ApplySelectionRights();
}

void TUserManagerDlg::OnUserListClick(int row) {
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  if (!item)
    return;
  // SelectRow blocks the list's signals, so setting the highlight here does not call this method a
  // second time through currentItemChanged.
  SelectRow(row);
  m_selectedUserId = item->data(0, kIdRole).toInt();
  DebugTrace(u"TUserManagerDlg: row %d, user %d\n", row, m_selectedUserId);
  m_info->ShowUser(m_selectedUserId);
  m_assign->ShowUserDevices(m_selectedUserId);
  ApplySelectionRights();
}

// All four controls follow the same pair of users. With administrator 1 logged in, selecting user
// 5 enables them, while selecting user 1 disables them. It must run again whenever
// m_selectedUserId changes.
void TUserManagerDlg::ApplySelectionRights() {
  const UserActor actor = CurrentActor();
  m_info->EnableRightsChecks(MayChangeRightsOf(actor, m_selectedUserId));
  const bool assign = MayChangeAssignmentsOf(actor, m_selectedUserId);
  m_assign->EnablePage(assign);
  m_devicesButton->setEnabled(assign);
  m_delete->setEnabled(MayDeleteUser(actor, m_selectedUserId));
}

// The new user becomes the selection, row and pages alike.
void TUserManagerDlg::OnAddUser() {
  if (!MayManageUsers(CurrentActor())) {
    ShowNoRight(this);
    return;
  }
  TDlgAdduser dialog(this);
  if (dialog.DoModal() != IDOK)
    return;
  AppendRow(dialog.m_nUserID, dialog.m_strName);
  // The new row is last, so its index is the count less one. Appending shifts no other row, and
  // m_adminRow stays valid.
  OnUserListClick(m_list->topLevelItemCount() - 1);
}

// Deletes the user of the selected row, and only then takes the row away.
void TUserManagerDlg::OnDeleteUser() {
  QTreeWidgetItem* item = m_list->topLevelItem(m_selectedRow);
  if (!item)
    return;
  const int userId = item->data(0, kIdRole).toInt();
  if (!MayDeleteUser(CurrentActor(), userId)) {
    ShowNoRight(this);
    return;
  }
  // The order matters: DeleteUser is reached only after the box returns IDOK, and a failed delete
  // leaves the row in the list.
  if (ShowBox(GetLanText(10016) + u'\n' + item->text(1), 10292, 4, this) != IDOK ||
      !DeleteUser(userId))
    return;
  const int deletedRow = m_selectedRow;
  {
    // Removing the current item makes Qt choose another one and signal it, which would load that
    // user's pages in the middle of the deletion.
    const QSignalBlocker quiet(m_list); // the selection returns to the own row below
    delete item;
  }
  // Rows below the deleted one move up: with the own row at 4 and row 2 deleted, the own row is
  // now 3. The two are never equal, since MayDeleteUser refuses the own account.
  if (m_adminRow > deletedRow)
    --m_adminRow;
  Renumber();
  m_selectedRow = -1;
  SelectCurrentUser();
}

// Column 0 shows a running number, not the user id; the id travels in kIdRole of that column. With
// three rows present the new one is labelled 4.
void TUserManagerDlg::AppendRow(int userId, const QString& name) {
  auto* item =
      new QTreeWidgetItem(m_list, {QString::number(m_list->topLevelItemCount() + 1), name});
  item->setData(0, kIdRole, userId);
}

void TUserManagerDlg::Renumber() {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    m_list->topLevelItem(i)->setText(0, QString::number(i + 1));
}

// Records the row and highlights it without signalling, so the caller loads the pages itself. A
// row of -1 finds no item and leaves the list without a current one.
void TUserManagerDlg::SelectRow(int row) {
  m_selectedRow = row;
  const QSignalBlocker quiet(m_list);
  m_list->setCurrentItem(m_list->topLevelItem(row));
}

void TUserManagerDlg::paintEvent(QPaintEvent*) { PaintSetupBackground(this); }

void TUserManagerDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TraceRowPlaces();
}

// Where each user's row shows on the screen once laid out, for the runs of the whole program.
void TUserManagerDlg::TraceRowPlaces() {
  constexpr int kLaidOutMs = 300;
  if (!DebugTraceEnabled())
    return;
  // Waits for the layout to settle. With this as context object, Qt drops the call if the widget
  // is destroyed first.
  QTimer::singleShot(kLaidOutMs, this, [this] {
    if (!m_list->isVisible())
      return;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = m_list->topLevelItem(row);
      const QPoint at = m_list->viewport()->mapToGlobal(m_list->visualItemRect(item).center());
      DebugTrace(u"TUserManagerDlg: row %d (%s) at %d,%d\n", row, item->text(1), at.x(), at.y());
    }
  });
}

void TUserManagerDlg::resizeEvent(QResizeEvent*) {
  const int w = width();
  const int h = height();
  if (!m_administrator) {
    // Ends 25 pixels short of the right edge, as the pages of the administrator's layout do.
    m_info->setGeometry(12, 37, w - 37, h - 57);
    return;
  }
  // The list column holds its two buttons side by side in every language.
  constexpr int kListWidth = 330;
  constexpr int kPageLeft = kListWidth + 20;
  const int bw = m_infoButton->width();
  const int bh = m_infoButton->height();
  m_list->setGeometry(10, 37, kListWidth, h - 87);
  // The buttons span the list exactly: add covers 10 to 170 and delete 180 to 340, where the list
  // ends too.
  m_add->setGeometry(10, h - 45, kListWidth / 2 - 5, bh);
  m_delete->setGeometry(15 + kListWidth / 2, h - 45, kListWidth / 2 - 5, bh);
  m_infoButton->move(kPageLeft, 5);
  m_devicesButton->move(kPageLeft + 2 + bw, 5);
  m_info->setGeometry(kPageLeft, 37, w - kPageLeft - 25, h - 57);
  m_assign->setGeometry(kPageLeft, 37, w - kPageLeft - 25, h - 57);
}

// Returning without the base call leaves the event accepted, so these keys do not travel on to a
// parent, where a dialog would close or press its default button.
void TUserManagerDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return;
  QWidget::keyPressEvent(event);
}
