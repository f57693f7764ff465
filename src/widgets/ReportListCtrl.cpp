/*
 * Keeps a running count of ticked top-level rows, from which the header's check-all box is set.
 * Check changes reach the count from ReportRow::setData through OnRowCheckChanged; rows that come
 * or go reach it through the model's signals and RowsArrived. A header click runs the other way:
 * it sets each row through SetCheck, and the rows that change report back. The count relies on
 * rows being ReportRow objects, as InsertItem makes them, since a plain item would not report its
 * check changes.
 */
#include "widgets/ReportListCtrl.h"

#include "foundation/WidgetHelpers.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets/ControlWindow.h"
#include "widgets/PaintHelpers.h"
#include "widgets/WidgetMessages.h"

namespace {

constexpr int kUserValueRole = Qt::UserRole + 1;

bool IsChecked(const QTreeWidgetItem& item) { return item.checkState(0) == Qt::Checked; }

// A row; tells its list when its check state changes, whoever changed it.
class ReportRow : public QTreeWidgetItem {
public:
  // Both the old value and the old tick must be read before the base call overwrites them. Ticking
  // gives 1 - 0 = +1, clearing gives -1, and a first unchecked box gives 0, since a row without a
  // check state counts as unchecked. A row not yet in a tree has no list to tell; its tick is
  // counted when it is inserted.
  void setData(int column, int role, const QVariant& value) override {
    const bool checkChange =
        column == 0 && role == Qt::CheckStateRole && data(column, role) != value;
    const bool wasChecked = IsChecked(*this);
    QTreeWidgetItem::setData(column, role, value);
    if (checkChange)
      if (auto* list = qobject_cast<ReportListCtrl*>(treeWidget()))
        list->OnRowCheckChanged(int(IsChecked(*this)) - int(wasChecked));
  }
  bool operator<(const QTreeWidgetItem& other) const override {
    auto* list = qobject_cast<ReportListCtrl*>(treeWidget());
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // RowLess is virtual, so a derived list can change the sort order without its own row class.
    return list ? list->RowLess(*this, other, column) : QTreeWidgetItem::operator<(other);
  }
};

} // namespace

ReportListCtrl::ReportListCtrl(CCheckHeadCtrl* header, QWidget* parent)
    : QTreeWidget(parent), header_(header) {
  setHeader(header_);
  header_->setSectionsClickable(true); // the tree view makes its header unclickable
  header_->setStretchLastSection(false);
  header_->setMinimumSectionSize(0);
  // A QTreeWidget starts with one column; left in place, it would stand before the first heading.
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(header_, &QHeaderView::sectionClicked, this, &ReportListCtrl::OnHeaderClicked);
  // Rows come and go by any road (the tree's own clear, take and add too): the count of ticked
  // rows follows the model, not the list's own calls.
  connect(model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
              RowsArrived(first, last, +1);
          });
  // Counted before the removal, while the leaving rows can still be read through Row().
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
              RowsArrived(first, last, -1);
          });
  // The box is refreshed only now, because the item count still included the leaving rows during
  // the signal before.
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { ShowCheckAllState(); });
  // A reset, such as the one clear() causes, names no rows, so the count starts again from zero.
  connect(model(), &QAbstractItemModel::modelReset, this, [this] {
    checkedRows_ = 0;
    ShowCheckAllState();
  });
}

// The base class deletes the rows after this part is gone: stop counting first.
ReportListCtrl::~ReportListCtrl() { disconnect(model(), nullptr, this, nullptr); }

// Removing rows 2 to 4 with two of them ticked takes 2 off the count.
void ReportListCtrl::RowsArrived(int first, int last, int sign) {
  for (int row = first; row <= last; ++row)
    if (const QTreeWidgetItem* item = Row(row))
      checkedRows_ += sign * int(IsChecked(*item));
  if (sign > 0)
    ShowCheckAllState();
}

BOOL ReportListCtrl::SetHeadings(const QString& spec) { return InsertListColumns(spec, this); }

int ReportListCtrl::InsertItem(int row, const QString& text) {
  auto* item = new ReportRow;
  item->setText(0, text);
  // The box is set before the row joins the tree, so this makes no check change and sends the
  // parent nothing.
  if (checkBoxes_) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  // In a list of 3 rows, row 9 becomes 3 and row -1 becomes 0.
  row = std::clamp(row, 0, GetItemCount());
  insertTopLevelItem(row, item);
  return row;
}

BOOL ReportListCtrl::SetItemText(int row, int column, const QString& text) {
  QTreeWidgetItem* item = Row(row);
  if (!item || column < 0 || column >= columnCount())
    return FALSE;
  item->setText(column, text);
  return TRUE;
}

QString ReportListCtrl::GetItemText(int row, int column) const {
  QTreeWidgetItem* item = Row(row);
  return item ? item->text(column) : QString();
}

BOOL ReportListCtrl::DeleteItem(int row) {
  if (!Row(row))
    return FALSE;
  // Taking a row out hands it to the caller, hence the delete; the model's signals adjust the
  // count on the way.
  delete takeTopLevelItem(row);
  return TRUE;
}

BOOL ReportListCtrl::DeleteAllItems() {
  clear();
  return TRUE;
}

BOOL ReportListCtrl::SetItemData(int row, UINT_PTR value) {
  QTreeWidgetItem* item = Row(row);
  if (!item)
    return FALSE;
  // Stored as a 64-bit number under a role of its own, apart from the texts and the check state.
  item->setData(0, kUserValueRole, QVariant::fromValue<qulonglong>(value));
  return TRUE;
}

UINT_PTR ReportListCtrl::GetItemData(int row) const {
  QTreeWidgetItem* item = Row(row);
  return item ? UINT_PTR(item->data(0, kUserValueRole).toULongLong()) : 0;
}

void ReportListCtrl::SetCheckBoxes(BOOL on) {
  checkBoxes_ = on != FALSE;
  for (int row = 0; row < GetItemCount(); ++row) {
    QTreeWidgetItem* item = Row(row);
    if (checkBoxes_) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Rows that already have a check state keep it when boxes are switched on again.
      if (!item->data(0, Qt::CheckStateRole).isValid())
        item->setCheckState(0, Qt::Unchecked);
    } else {
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      // An invalid value removes the box, where Qt::Unchecked would still draw an empty one. A
      // ticked row reports -1 here and so leaves the count.
      item->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
}

BOOL ReportListCtrl::GetCheck(int row) const {
  QTreeWidgetItem* item = Row(row);
  return item && item->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL ReportListCtrl::SetCheck(int row, BOOL checked) {
  QTreeWidgetItem* item = Row(row);
  if (!item || !checkBoxes_)
    return FALSE;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

// Feeding each result back in walks the selection: with rows 2 and 5 selected, -1 gives 2, 2 gives
// 5 and 5 gives -1.
int ReportListCtrl::GetNextSelectedItem(int after) const {
  for (int row = std::max(after + 1, 0); row < GetItemCount(); ++row)
    if (Row(row)->isSelected())
      return row;
  return -1;
}

BOOL ReportListCtrl::SetItemSelected(int row, BOOL selected) {
  QTreeWidgetItem* item = Row(row);
  if (!item)
    return FALSE;
  item->setSelected(selected != FALSE);
  return TRUE;
}

void ReportListCtrl::SetTextColor(COLORREF colour) {
  QPalette p = palette();
  p.setColor(QPalette::Text, ColorRefToQColor(colour));
  setPalette(p);
}

void ReportListCtrl::InitHeaderCheckBox() {
  if (headerCheckBox_)
    return;
  SetCheckBoxes(TRUE); // rows that get their box now are not check changes
  // Set only after SetCheckBoxes: while it is false, OnRowCheckChanged counts but returns before
  // it tells the parent.
  headerCheckBox_ = true;
  header_->SetCheckBoxMode(true);
  ShowCheckAllState();
}

void ReportListCtrl::OnRowCheckChanged(int checkedDelta) {
  // Counted even without a header box, so the box is right as soon as it appears.
  checkedRows_ += checkedDelta;
  if (!headerCheckBox_)
    return;
  ShowCheckAllState();
  PostToParent(this, WM_LIST_CHECKALL_STATE, WPARAM(GetDlgCtrlID(this)),
               AllRowsChecked() ? TRUE : FALSE);
}

// Counted as rows change, so a long list is never walked per row.
bool ReportListCtrl::AllRowsChecked() const {
  // Without the first test an empty list would count as fully ticked, since 0 == 0.
  return GetItemCount() > 0 && checkedRows_ == GetItemCount();
}

void ReportListCtrl::ShowCheckAllState() {
  if (headerCheckBox_)
    header_->SetCheckImage(AllRowsChecked()   ? CCheckHeadCtrl::kImageTicked
                           : checkedRows_ > 0 ? CCheckHeadCtrl::kImagePartly
                                              : CCheckHeadCtrl::kImageEmpty);
}

void ReportListCtrl::OnHeaderClicked(int section) {
  if (!headerCheckBox_ || section != 0)
    return;
  // A partly ticked header counts as not ticked: with 1 of 3 rows ticked, a click ticks the other
  // two. The choice is made once, before the loop, because each changed row sets the header image
  // again.
  const bool tick = header_->GetCheckImage() != CCheckHeadCtrl::kImageTicked;
  header_->SetCheckImage(tick ? CCheckHeadCtrl::kImageTicked : CCheckHeadCtrl::kImageEmpty);
  for (int row = 0; row < GetItemCount(); ++row)
    SetCheck(row, tick);
}

bool ReportListCtrl::RowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const {
  // Compares as text, so "10" sorts before "9".
  return a.text(column) < b.text(column);
}
