/*
 * Shows one user's stored assignments as a tree of areas and devices and writes changes back.
 * ShowUserDevices reads the rows, splits them into areas and devices, and builds the branches by
 * following ParentID, with names taken from the device cache. Assigning replaces the whole set and
 * reloads the tree; removing deletes rows and then drops the item. The removals act on
 * m_remembered, which must be reset or moved whenever its item is destroyed.
 */
#include "users/DlgDeviceAssign.h"

#include "device/DevArea.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "users/DlgAssocDevice.h"
#include "widgets/MyMenu.h"
#include "widgets/SkinLayout.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kImageSize = 18;
constexpr int kMaxAreaDepth = 64;
constexpr int kTypeRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

// The strip is loaded once, its background colour made transparent, and each icon cut out by
// position: index 1 covers the pixels 18 to 35. A strip that fails to load gives empty icons, and
// the items show text only.
QIcon ImageListIcon(int index) {
  static const QImage strip = [] {
    QImage image(Skin::Path(QStringLiteral("ImageList.bmp")));
    if (image.isNull())
      return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = qRgb(205, 205, 207);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == mask)
          image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
  }();
  if (strip.isNull())
    return QIcon();
  return QIcon(QPixmap::fromImage(strip.copy(index * kImageSize, 0, kImageSize, kImageSize)));
}

QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const CDeviceBase& object, int image) {
  auto* item = new QTreeWidgetItem(parent, {object.GetDeviceName()});
  item->setIcon(0, ImageListIcon(image));
  item->setData(0, kTypeRole, object.GetDevType());
  item->setData(0, kIdRole, int(object.GetDevID()));
  return item;
}

} // namespace

TDlgDeviceAssign::TDlgDeviceAssign(QWidget* parent)
    : QWidget(parent), m_tree(CreateControl<QTreeWidget>(this, 16098)),
      m_assign(CreateControl<QPushButton>(this, 16357)) {
  setObjectName(QStringLiteral("TDlgDeviceAssign"));
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setIconSize(QSize(kImageSize, kImageSize));
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  m_assign->setText(GetLanText(11143));
  m_assign->setAutoDefault(false);
  m_assign->resize(170, 28);
  connect(m_assign, &QPushButton::clicked, this, [this] { OnAssignDevices(); });
  connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { OnTreeRightClick(pos); });
  // The chooser is a replaceable member. This default reads the assignments anew from the store
  // for the initial ticks, and leaves the caller's list untouched on cancel.
  ChooseDevices = [this](std::vector<AssignmentRow>& chosen) {
    std::vector<CDeviceBase*> objects;
    TDlgAssocDevice dialog(objects, ReadAssignments(m_userId), this);
    if (dialog.DoModal() != IDOK)
      return false;
    chosen = AssignmentsOf(objects);
    return true;
  };
}

void TDlgDeviceAssign::ShowUserDevices(int userId) {
  m_userId = userId;
  // The remembered item is about to be destroyed by the clear, so the pointer goes first.
  m_remembered = nullptr;
  m_tree->clear();
  m_areaRows.clear();
  m_deviceRows.clear();
  // The smallest parent id among the area rows marks the top level. With area 5 under parent 0 and
  // area 8 under parent 5, the build starts at 0: area 5 goes to the top and area 8 below it.
  int smallestParent = 0xFFFF;
  for (const AssignmentRow& row : ReadAssignments(userId)) {
    if (row.DevType == DEVTYPE_AREA) {
      m_areaRows.push_back(row);
      smallestParent = std::min(smallestParent, row.ParentID);
    } else if (IsAssignedDeviceType(row.DevType)) {
      m_deviceRows.push_back(row);
    }
  }
  // Devices are inserted only below area items, so without areas there is nothing to show.
  if (m_areaRows.empty())
    return;
  InsertAreaBranch(m_tree->invisibleRootItem(), smallestParent);
  m_tree->expandAll();
}

void TDlgDeviceAssign::InsertAreaBranch(QTreeWidgetItem* parent, int parentAreaId, int depth) {
  TDeviceCache* cache = GetDeviceCache();
  // Rows that name each other as parents must not recurse for ever.
  if (!cache || depth > kMaxAreaDepth)
    return;
  for (const AssignmentRow& row : m_areaRows) {
    if (row.ParentID != parentAreaId)
      continue;
    // A row whose area is not in the cache is skipped together with the branch below it.
    if (CDevArea* area = cache->FindAreaByID(UINT(row.DevID))) {
      QTreeWidgetItem* item = AddItem(parent, *area, 0);
      InsertAreaDevices(item, row.DevID);
      InsertAreaBranch(item, row.DevID, depth + 1);
    }
  }
}

void TDlgDeviceAssign::InsertAreaDevices(QTreeWidgetItem* areaItem, int areaId) {
  // Relies on InsertAreaBranch having found a cache before it calls this.
  TDeviceCache* cache = GetDeviceCache();
  for (const AssignmentRow& row : m_deviceRows)
    if (row.ParentID == areaId)
      if (CDeviceBase* device = cache->FindDeviceByID(UINT(row.DevID)))
        AddItem(areaItem, *device, 1);
}

void TDlgDeviceAssign::EnablePage(bool enable) {
  m_assign->setEnabled(enable);
  m_tree->setEnabled(enable);
}

// Shows the refusal itself, so callers just return.
bool TDlgDeviceAssign::MayChange() {
  if (MayChangeAssignmentsOf(CurrentActor(), m_userId))
    return true;
  ShowNoRight(this);
  return false;
}

void TDlgDeviceAssign::OnAssignDevices() {
  if (!MayChange())
    return;
  std::vector<AssignmentRow> chosen;
  if (!ChooseDevices || !ChooseDevices(chosen))
    return;
  m_tree->clear();
  // Clearing the tree destroyed the remembered item. After an empty selection the tree simply
  // stays empty.
  m_remembered = nullptr;
  if (ReplaceAssignments(m_userId, chosen) && !chosen.empty())
    ShowUserDevices(m_userId);
}

void TDlgDeviceAssign::OnTreeRightClick(const QPoint& pos) {
  // This right only decides whether the menu appears; the commands still go through MayChange.
  if (!TreeContext().HasRight(kRightDeviceManage))
    return;
  m_remembered = m_tree->itemAt(pos);
  if (m_remembered)
    m_tree->setCurrentItem(m_remembered);
  // The entries are handed to the menu by address, so the array is declared before the menu and
  // outlives it.
  MenuItemData items[] = {{QString(), kMenuItemNormal}, {GetLanText(11143), kMenuItemNormal}};
  CMyMenu menu(111, 20, this);
  if (m_remembered) {
    const bool area = m_remembered->data(0, kTypeRole).toInt() == DEVTYPE_AREA;
    items[0].text = GetLanText(area ? 10646 : 10648);
    menu.AppendMenu(MF_OWNERDRAW, area ? ID_REMOVE_AREA : ID_REMOVE_DEVICE, &items[0]);
  }
  menu.AppendMenu(MF_OWNERDRAW, ID_ASSIGN, &items[1]);
  const QPoint at = QCursor::pos();
  // TPM_RETURNCMD returns the chosen command instead of sending it; a dismissed menu ends in the
  // default case.
  switch (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x(), at.y())) {
  case ID_ASSIGN: OnAssignDevices(); break;
  case ID_REMOVE_DEVICE: OnRemoveDevice(); break;
  case ID_REMOVE_AREA: OnRemoveArea(); break;
  default: break;
  }
}

void TDlgDeviceAssign::OnRemoveDevice() {
  // The order matters: the right is tested before the question, so nobody confirms a removal that
  // is then refused.
  if (!m_remembered || !MayChange() || ShowTextBox(10042, 10292, 1, this) != IDOK)
    return;
  QTreeWidgetItem* item = m_remembered;
  if (!DeleteAssignment(m_userId, item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toInt()))
    return;
  if (item->parent())
    DropItem(item);
}

void TDlgDeviceAssign::OnRemoveArea() {
  if (!m_remembered || !MayChange() || ShowTextBox(10065, 10292, 1, this) != IDOK)
    return;
  // The stored rows go first, because RemoveBranch reads type and id from the items. DropItem then
  // deletes the item, and Qt deletes its children with it.
  RemoveBranch(m_remembered);
  DropItem(m_remembered);
}

void TDlgDeviceAssign::RemoveBranch(QTreeWidgetItem* item) {
  DeleteAssignment(m_userId, item->data(0, kTypeRole).toInt(), item->data(0, kIdRole).toInt());
  for (int i = 0; i < item->childCount(); ++i)
    RemoveBranch(item->child(i));
}

void TDlgDeviceAssign::DropItem(QTreeWidgetItem* item) {
  // The parent has to be read before the delete. It becomes the remembered item, so a further
  // removal acts on the parent area.
  QTreeWidgetItem* parent = item->parent();
  delete item;
  m_remembered = parent;
  if (parent)
    m_tree->setCurrentItem(parent);
}

void TDlgDeviceAssign::paintEvent(QPaintEvent*) { PaintSetupBackground(this); }

void TDlgDeviceAssign::resizeEvent(QResizeEvent*) {
  const QRect r = rect();
  // The 62 pixels leave room for the button: at height H the tree ends at H - 60 and the 28 pixel
  // high button starts at H - 44.
  m_tree->setGeometry(r.left() + 2, r.top() + 2, r.width() - 4, r.height() - 62);
  m_assign->move(r.right() - 20 - m_assign->width(), r.bottom() - 15 - m_assign->height());
}

void TDlgDeviceAssign::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return;
  QWidget::keyPressEvent(event);
}
