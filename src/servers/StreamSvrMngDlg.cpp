/*
 * Runs the page that manages stream servers: a tree of servers, the fields of the chosen one and
 * the list of its devices. Mouse presses caught by the event filter set m_selected and m_nListRow,
 * and the commands act on these two. A change goes to the database first, and only when that
 * succeeded to the VtduMgr registry, the devices and the widgets. Each server's tree item carries
 * its id, which ties it to its registry record and its table row.
 */
#include "servers/StreamSvrMngDlg.h"

#include "devadmin/DeviceFormDlg.h"
#include "devadmin/DeviceVtdu.h"
#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/LeadingNumber.h"
#include "servers/AddTransSvrDlg.h"
#include "servers/VtduMgr.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/ReportListCtrl.h"
#include "widgets/SkinLayout.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <vector>

namespace {

constexpr QSize kPageSize(780, 520);

// Reads the table rather than the device cache, so it also finds devices the list does not show.
// The order of calls matters when a server is deleted, because that clears the column searched
// here.
std::vector<UINT> DevicesOfServer(int svrId) {
  std::vector<UINT> ids;
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT * FROM [DevMng] where VtduID =? order by DevID asc"), {svrId});
  for (; !rs.IsEOF(); rs.MoveNext())
    ids.push_back(UINT(VariantToInt(rs.Field("DevID"))));
  return ids;
}

void Refuse(int text, int caption) { MyMessageBox::Show(GetLanText(text), GetLanText(caption), 0); }

} // namespace

// Builds a complete record from the typed fields, with the channel count at 0. That suits a new
// server; OnModifyServer therefore copies single members from it instead of storing it whole.
VtduInfo ServerRecord(int svrId, const ServerFields& fields) {
  VtduInfo info;
  info.SvrID = svrId;
  info.SvrName = VtduText(fields.name);
  info.SvrIP = VtduText(fields.address);
  info.InstallSpace = VtduText(fields.installSpace);
  info.svrPort = LeadingDecimal(fields.port);
  info.svrWebPort = LeadingDecimal(fields.webPort);
  info.Channels = 0;
  return info;
}

TStreamSvrMngDlg::TStreamSvrMngDlg(QWidget* parent) : TBaseDialog(IDD, parent) {
  setObjectName(QStringLiteral("TStreamSvrMngDlg"));
  m_tree = CreateControl<QTreeWidget>(this, IDC_TREE);
  m_list = new ReportListCtrl(new CCheckHeadCtrl, this);
  m_list->setObjectName(QString::number(IDC_DEVICE_LIST));
  m_close = CreateControl<CPngButton>(this, IDC_CLOSE);
  m_title = CreateControl<CColorStatic>(this, IDC_TITLE);

  auto* group = CreateControl<QGroupBox>(this, 16052);
  const auto label = [this](int id) { return CreateControl<QLabel>(this, id); };
  const auto edit = [this](int id) { return CreateControl<QLineEdit>(this, id); };
  m_name = edit(IDC_NAME);
  m_name->setMaxLength(kServerNameMax);
  m_address = edit(IDC_ADDRESS);
  m_port = edit(IDC_PORT);
  m_install = edit(IDC_INSTALL);
  m_webPort = edit(IDC_WEB_PORT);
  auto* modify = CreateControl<QPushButton>(this, IDC_MODIFY);
  auto* associate = CreateControl<QPushButton>(this, IDC_ASSOCIATE);
  // The group box must stay first, since FieldsShown takes the state of m_fields[0] for that of
  // the whole set. A control left out of this list would stay visible when the tree's root is
  // chosen.
  m_fields = {group,     label(16058), label(16055), label(1227), label(16056),
              m_name,    m_address,    m_port,       m_install,   modify,
              associate, m_list,       label(16057), label(16037), m_webPort};
  // The group box is a control of the dialog like the fields, not their parent, so it is put at
  // the back to keep it from covering them.
  group->lower();
  connect(modify, &QPushButton::clicked, this, &TStreamSvrMngDlg::OnModifyServer);
  connect(associate, &QPushButton::clicked, this, &TStreamSvrMngDlg::OnAssociateDevices);
  connect(m_close, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
  // Item views receive their mouse events on the viewport, so a filter on the tree or list itself
  // would not see the clicks.
  m_tree->viewport()->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  resize(kPageSize);
  // Layout finds labels and buttons by their ids, so it can only run once all of them have been
  // created, the labels in m_fields included.
  Layout();
}

// The page is filled anew on each run, so the tree starts from what the registry holds at that
// time.
int TStreamSvrMngDlg::DoModal() {
  OnInitDialog();
  return exec();
}

// The right side starts at x = 270 and is 780 - 270 - 20 = 490 wide. Each field column is (490 -
// 30) / 2 = 230 wide, with the second starting at 285 + 240 = 525. The tree and the list both end
// at 500, 20 above the lower edge.
void TStreamSvrMngDlg::Layout() {
  m_close->setGeometry(kPageSize.width() - 40, 10, 24, 24);
  m_title->setGeometry(24, 12, 400, 20);
  m_tree->setGeometry(20, 44, 230, kPageSize.height() - 64);
  const int x = 270;
  const int w = kPageSize.width() - x - 20;
  GetControl(this, 16052)->setGeometry(x, 40, w, 200);
  const struct {
    int labelId;
    QWidget* edit;
    int column;
    int row;
  } rows[] = {{16055, m_name, 0, 0},    {1227, m_address, 1, 0}, {16058, m_port, 0, 1},
              {16037, m_webPort, 1, 1}, {16056, m_install, 0, 2}};
  const int half = (w - 30) / 2;
  for (const auto& row : rows) {
    const int left = x + 15 + row.column * (half + 10);
    const int top = 66 + row.row * 50;
    GetControl(this, row.labelId)->setGeometry(left, top, half, 20);
    // The field in the third row takes the width of both columns, 460 instead of 230.
    row.edit->setGeometry(left, top + 21, row.column == 0 && row.row == 2 ? w - 30 : half, 24);
  }
  GetControl(this, IDC_MODIFY)->setGeometry(x + w - 310, 248, 130, 28);
  GetControl(this, IDC_ASSOCIATE)->setGeometry(x + w - 170, 248, 170, 28);
  GetControl(this, 16057)->setGeometry(x, 254, w - 320, 20);
  m_list->setGeometry(x, 284, w, kPageSize.height() - 304);
}

BOOL TStreamSvrMngDlg::OnInitDialog() {
  m_close->SetImage(Skin::MainPath(QStringLiteral("close.png")), FALSE);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  m_title->setFont(font);
  m_title->SetTextColor(RGB(255, 255, 255));
  m_title->setText(GetLanText(11092));
  const struct {
    int id;
    int text;
  } texts[] = {{IDC_MODIFY, 10295}, {IDC_ASSOCIATE, 11056}, {16055, 10548}, {1227, kServerAddressText},
               {16058, 11086},      {16056, 11087},        {16057, 11089}, {16037, 10076}};
  for (const auto& t : texts) {
    QWidget* control = GetControl(this, t.id);
    // The id table mixes buttons and labels, which share no setText in a common base, so the type
    // is found at run time.
    if (auto* button = qobject_cast<QPushButton*>(control))
      button->setText(GetLanText(t.text));
    else if (auto* text = qobject_cast<QLabel*>(control))
      text->setText(GetLanText(t.text));
  }
  static_cast<QGroupBox*>(GetControl(this, 16052))->setTitle(GetLanText(11090));

  m_list->setColumnCount(0);
  m_list->SetHeadings(QStringLiteral("%1,60;%2,120;%3,120;%4,0")
                          .arg(GetLanText(11053), GetLanText(10538), GetLanText(10565),
                               GetLanText(10389)));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->header()->setSectionsMovable(true);
  // Column 3 holds the device id, which OnDetachDevice reads back from the row. It is hidden but
  // must stay filled. Dragging the headings changes only their visual order, so the index 3 stays
  // right.
  m_list->setColumnHidden(3, true);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);

  // Clearing the tree deletes its items, so m_selected and m_root must be set again before
  // anything uses them.
  m_tree->clear();
  m_selected = nullptr;
  m_root = new QTreeWidgetItem(m_tree, {GetLanText(11091)});
  // The root carries 0, the same value SelectedServer returns when nothing is selected.
  m_root->setData(0, Qt::UserRole, 0);
  FillServerTree();
  m_tree->expandAll();
  ShowServerFields(false);
  return TRUE;
}

void TStreamSvrMngDlg::FillServerTree() {
  VtduMgr& registry = VtduMgr::Instance();
  for (unsigned i = 0; i < registry.GetCount(); ++i) {
    VtduInfo info;
    // A result of 0 means the record was found; an index that gives anything else is skipped.
    if (registry.GetVtduByIndex(int(i), info) == 0)
      InsertServerNode(info);
  }
}

QTreeWidgetItem* TStreamSvrMngDlg::InsertServerNode(const VtduInfo& info) {
  auto* item = new QTreeWidgetItem(m_root, {QString::fromUtf8(info.SvrName)});
  // The id is the link to the registry and the table. The text is only a label and changes when
  // the server is renamed.
  item->setData(0, Qt::UserRole, info.SvrID);
  return item;
}

// Asks isHidden rather than isVisible, because the latter is also false while the dialog itself is
// not on screen.
bool TStreamSvrMngDlg::FieldsShown() const { return !m_fields[0]->isHidden(); }

void TStreamSvrMngDlg::ShowServerFields(bool show) {
  for (QWidget* control : m_fields)
    control->setVisible(show);
}

// OnTreeClick calls this before it looks a server up, so a server the registry does not know shows
// empty texts and port 0, not the values of the one before.
void TStreamSvrMngDlg::ClearFields() {
  for (QLineEdit* edit : {m_name, m_address, m_install})
    edit->clear();
  m_port->setText(QStringLiteral("0"));
  m_webPort->setText(QStringLiteral("0"));
}

ServerFields TStreamSvrMngDlg::PageFields() const {
  return {m_name->text(), m_address->text(), m_port->text(), m_install->text(),
          m_webPort->text()};
}

// Gives 0 both for no selection and for the root, so the commands rule out these two cases before
// they use the id.
int TStreamSvrMngDlg::SelectedServer() const {
  return m_selected ? m_selected->data(0, Qt::UserRole).toInt() : 0;
}

// Shows the refusal itself, so callers simply return. They ask it last, after the tests of the
// selection, so a command with nothing to act on ends without a message.
bool TStreamSvrMngDlg::MayChange() const {
  if (MayManageStreamServers(TreeContext().UserLevel.load()))
    return true;
  Refuse(10616, 10292);
  return false;
}

bool TStreamSvrMngDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress)
    return TBaseDialog::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // The position is relative to the viewport, which is what itemAt expects; the menus need the
  // global one.
  const QPoint at = mouse->position().toPoint();
  if (watched == m_tree->viewport()) {
    QTreeWidgetItem* item = m_tree->itemAt(at);
    if (mouse->button() == Qt::RightButton)
      OnTreeRightClick(item, mouse->globalPosition().toPoint());
    else if (mouse->button() == Qt::LeftButton)
      OnTreeClick(item);
  } else if (watched == m_list->viewport() && mouse->button() == Qt::RightButton) {
    QTreeWidgetItem* item = m_list->itemAt(at);
    // Over empty space there is no item and the row becomes -1, which leaves the menu without its
    // entry.
    OnListRightClick(item ? m_list->indexOfTopLevelItem(item) : -1,
                     mouse->globalPosition().toPoint());
  }
  // Returning false passes the press on, so the tree and the list still do their own selecting.
  return false;
}

void TStreamSvrMngDlg::OnTreeClick(QTreeWidgetItem* item) {
  // Fields and list are emptied before anything is looked up, so nothing of the former server
  // remains whichever way this method ends.
  ClearFields();
  m_list->DeleteAllItems();
  ShowServerFields(true);
  m_selected = item;
  if (!item)
    return;
  m_tree->setCurrentItem(item);
  if (item == m_root) {
    ShowServerFields(false);
    return;
  }
  const int svrId = SelectedServer();
  VtduInfo info;
  if (VtduMgr::Instance().GetVtdu(svrId, info) == 0) {
    m_name->setText(QString::fromUtf8(info.SvrName));
    m_address->setText(QString::fromUtf8(info.SvrIP));
    m_port->setText(QString::number(info.svrPort));
    m_install->setText(QString::fromUtf8(info.InstallSpace));
    m_webPort->setText(QString::number(info.svrWebPort));
  }
  TDeviceCache::DeviceList devices;
  // Without a device cache the list stays empty, while the server's fields are still filled.
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetDevicesOfVtdu(UINT(svrId), devices);
  int row = 0;
  for (const CDeviceBase* device : ShownToUser(std::move(devices))) {
    // The first column is a running number from 1 and not an id. OnDetachDevice renumbers it when
    // a row goes.
    m_list->InsertItem(row, QString::number(row + 1));
    m_list->SetItemText(row, 1, device->GetDeviceName());
    m_list->SetItemText(row, 2, device->GetHostName());
    m_list->SetItemText(row, 3, QString::number(device->GetDevID()));
    ++row;
  }
}

// The root offers adding a server, a server offers its deletion. m_selected is set before the menu
// opens, because OnDeleteServer takes its target from there.
void TStreamSvrMngDlg::OnTreeRightClick(QTreeWidgetItem* item, QPoint globalPos) {
  m_selected = item;
  if (!item)
    return;
  m_tree->setCurrentItem(item);
  const bool root = item == m_root;
  CMyMenu menu(root ? 165 : 120, 20, this);
  MenuItemData entry(GetLanText(root ? 10631 : 11093), kMenuItemNormal);
  menu.AppendMenu(MF_OWNERDRAW, root ? ID_ADD_SERVER : ID_DELETE_SERVER, &entry);
  // With TPM_RETURNCMD the chosen id is returned instead of being sent as a message, and 0 means
  // the menu was closed without a choice.
  if (const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD, globalPos.x(), globalPos.y()))
    OnCommand(chosen);
}

void TStreamSvrMngDlg::OnListRightClick(int row, QPoint globalPos) {
  // Stored before the menu runs, as OnDetachDevice takes the row from this member and not from an
  // argument.
  m_nListRow = row;
  CMyMenu menu(100, 25, this);
  MenuItemData entry(GetLanText(10628), kMenuItemNormal);
  if (row >= 0)
    menu.AppendMenu(MF_OWNERDRAW, ID_DETACH_DEVICE, &entry);
  if (const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD, globalPos.x(), globalPos.y()))
    OnCommand(chosen);
}

// Both context menus end here. FALSE tells that the id is none of this page's commands.
BOOL TStreamSvrMngDlg::OnCommand(UINT id) {
  switch (id) {
  case ID_ADD_SERVER: OnAddServer(); break;
  case ID_DELETE_SERVER: OnDeleteServer(); break;
  case ID_DETACH_DEVICE: OnDetachDevice(); break;
  default: return FALSE;
  }
  return TRUE;
}

int TStreamSvrMngDlg::RunAddDialog(ServerFields& fields) {
  TAddTransSvrDlg dialog(this);
  const int result = dialog.DoModal();
  // The fields are copied out before the dialog is destroyed, and also after a cancel, so the
  // caller must go by the result.
  fields = dialog.Fields();
  return result;
}

void TStreamSvrMngDlg::OnAddServer() {
  if (!MayChange())
    return;
  ServerFields fields;
  if (RunAddDialog(fields) != IDOK)
    return;
  DebugTrace(u"添加转发服务器 %s\n", fields.name);
  // The insert comes first because the database assigns the id that the tree item and the registry
  // record need.
  const qint64 svrId = ExecuteInsert(
      QStringLiteral("insert into StreamSvrMng(SvrName,SvrIP,svrPort,svrWebPort,InstallSpace, "
                     "Channels) values(?,?,?,?,?, 0)"),
      {fields.name, fields.address, fields.port, fields.webPort, fields.installSpace});
  if (svrId <= 0)
    return; // reported by the helper; nothing refers to a row that is not there
  const VtduInfo info = ServerRecord(int(svrId), fields);
  InsertServerNode(info);
  VtduMgr::Instance().AddVtdu(info);
}

// The steps go from checks to effects: field rules, duplicates, the table, the registry, the tree
// and at last the devices. Each return before the update leaves the stored data as it was.
void TStreamSvrMngDlg::OnModifyServer() {
  if (!m_selected || m_selected == m_root || !MayChange())
    return;
  const ServerFields fields = PageFields();
  const int svrId = SelectedServer();
  if (const std::optional<ServerRefusal> refusal = CheckModifyFields(fields)) {
    ShowServerRefusal(*refusal);
    return;
  }
  VtduInfo old;
  // A server may have a table row without a registry record. It can still be edited, but then
  // there are no old values to compare with and no record to update.
  const bool registered = VtduMgr::Instance().GetVtdu(svrId, old) == 0;
  const ServerDuplicate duplicate =
      FindServerDuplicate(ReadServerRows(), fields.name, fields.address, svrId);
  if (duplicate != kNoDuplicate) {
    // DuplicateRefusal is dereferenced without a test, which relies on it having a value for each
    // kind of duplicate other than kNoDuplicate.
    ShowServerRefusal(*DuplicateRefusal(duplicate));
    // Only the entry that clashed is put back, so other edits on the page survive. Address and
    // port go back together.
    if (duplicate == kDuplicateName) {
      m_name->setText(QString::fromUtf8(old.SvrName));
    } else {
      m_address->setText(QString::fromUtf8(old.SvrIP));
      m_port->setText(QString::number(old.svrPort));
    }
    return;
  }
  if (!ExecuteSql(QStringLiteral("Update [StreamSvrMng] Set  SvrName = ?, SvrIP = ?, svrPort=?, "
                                 "svrWebPort = ?, InstallSpace = ? where SvrID =?"),
                  {fields.name, fields.address, fields.port, fields.webPort, fields.installSpace,
                   svrId}))
    return;
  const VtduInfo changed = ServerRecord(svrId, fields);
  if (registered) {
    // Starting from the old record keeps members that the page does not edit, such as Channels,
    // which ServerRecord sets to 0.
    VtduInfo copy = old;
    copy.SvrName = changed.SvrName;
    copy.SvrIP = changed.SvrIP;
    copy.InstallSpace = changed.InstallSpace;
    copy.svrPort = changed.svrPort;
    copy.svrWebPort = changed.svrWebPort;
    VtduMgr::Instance().UpdateVtdu(svrId, copy);
  }
  if (m_selected->text(0) != fields.name)
    m_selected->setText(0, fields.name);
  // Live views are restarted only if the address or main port differs, or if the old values are
  // unknown. A change of the web port from 80 to 8080, or of the name, leaves them running.
  if (!registered || old.SvrIP != changed.SvrIP || old.svrPort != changed.svrPort)
    for (UINT devId : DevicesOfServer(svrId))
      RestartDeviceLiveViews(devId);
}

void TStreamSvrMngDlg::OnDeleteServer() {
  if (!m_selected || m_selected == m_root || !MayChange())
    return;
  if (MyMessageBox::Show(GetLanText(10042), GetLanText(10292), 1) != IDOK)
    return;
  const int svrId = SelectedServer();
  // Must be read before the transaction, which sets VtduID to 0 in these very rows; afterwards the
  // query would find none.
  const std::vector<UINT> devices = DevicesOfServer(svrId);
  // Both statements belong together, so that no device row is left naming a server that is gone.
  // The second runs only if the first succeeded.
  const bool stored = InTransaction([&] {
    return ExecuteSql(QStringLiteral("delete from [StreamSvrMng] where SvrID =?"), {svrId}) &&
           ExecuteSql(QStringLiteral("Update [DevMng] Set  VtduID = '0' where VtduID =?"),
                      {svrId});
  });
  if (!stored)
    return;
  VtduMgr::Instance().RemoveVtdu(svrId);
  // 0 stands for no server and matches the value just written to the table.
  for (UINT devId : devices)
    ChangeDeviceVtdu(devId, 0);
  QTreeWidgetItem* node = m_selected;
  QTreeWidgetItem* parent = node->parent();
  const int index = parent ? parent->indexOfChild(node) : -1;
  // The selection moves to the server before it: deleting index 2 selects index 1, deleting index
  // 0 selects nothing. This must happen before the delete, or m_selected would point to a
  // destroyed item.
  m_selected = index > 0 ? parent->child(index - 1) : nullptr;
  m_tree->setCurrentItem(m_selected);
  delete node;
  // The newly selected server's values have not been loaded, so the fields stay hidden until a
  // click fills them.
  ShowServerFields(false);
}

void TStreamSvrMngDlg::OnDetachDevice() {
  if (m_nListRow < 0 || !MayChange())
    return;
  const int devId = LeadingDecimal(m_list->GetItemText(m_nListRow, 3));
  // Also ends the command when the row's id cell holds no usable number.
  if (devId <= 0)
    return;
  // A device whose row stayed keeps its route: the list shows what the table holds.
  if (!ExecuteSql(QStringLiteral("Update [DevMng] Set  VtduID = '0' where DevID =?"), {devId}))
    return;
  ChangeDeviceVtdu(UINT(devId), 0);
  m_list->DeleteItem(m_nListRow);
  // The rows below have moved up, so the numbers are written again from 1.
  for (int row = 0; row < m_list->GetItemCount(); ++row)
    m_list->SetItemText(row, 0, QString::number(row + 1));
  // The index now belongs to the next row, if there is one. Resetting it keeps a repeated command
  // from detaching that device too.
  m_nListRow = -1;
}

void TStreamSvrMngDlg::OnAssociateDevices() {
  if (!m_selected || m_selected == m_root || !MayChange())
    return;
  TDeviceFormDlg dialog(this);
  // Mode, list and server id must be set before DoModal runs the dialog. The list is handed over
  // as a pointer and stays owned by this page, which outlives the modal call.
  dialog.m_nMode = TDeviceFormDlg::kModeTransferServer;
  dialog.m_pOwnerList = m_list;
  dialog.m_nVtduID = SelectedServer();
  dialog.DoModal();
}
