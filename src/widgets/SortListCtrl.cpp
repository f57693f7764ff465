/*
 * Sorts a report list by the clicked column and keeps its column widths in the profile. A header
 * click runs through OnHeaderClicked to SortColumn, which marks the header, sorts the rows and
 * renumbers them; RowLess compares two rows by the text of one column. SetHeadings or
 * LoadColumnInfo must set the column count before AddItem, which otherwise fills the first column
 * only.
 */
#include "widgets/SortListCtrl.h"

#include "foundation/DebugTrace.h"
#include "platform/SettingsStore.h"
#include "widgets/ControlWindow.h"
#include "widgets/ListCellCompare.h"
#include "widgets/SortHeaderCtrl.h"

#include <QtEndian>

namespace {

const QString kProfileSection = QStringLiteral("ListCtrls");

QString ProfileEntry(const QWidget* list) { return QString::number(GetDlgCtrlID(list)); }

// The caller must have checked that the bytes reach 4 * (index + 1).
qint32 IntAt(const QByteArray& bytes, int index) {
  return qFromLittleEndian<qint32>(bytes.constData() + 4 * index);
}

} // namespace

CSortListCtrl::CSortListCtrl(QWidget* parent) : ReportListCtrl(new CSortHeaderCtrl, parent) {}

CSortHeaderCtrl* CSortListCtrl::GetSortHeader() const {
  // The cast holds because the constructor hands the base class a CSortHeaderCtrl.
  return static_cast<CSortHeaderCtrl*>(GetHeaderCtrl());
}

BOOL CSortListCtrl::SetHeadings(const QString& spec) {
  const BOOL ok = ReportListCtrl::SetHeadings(spec);
  columnCount_ = columnCount();
  return ok;
}

void CSortListCtrl::LoadColumnInfo(int count) {
  columnCount_ = count;
  QByteArray stored;
  if (!SettingsStore::GetProfileBinary(kProfileSection, ProfileEntry(this), &stored) ||
      stored.size() < 4)
    return;
  const qint32 storedCount = IntAt(stored, 0);
  if (storedCount != header()->count()) {
    DebugTrace(u"Different number of columns in registry.");
    return;
  }
  // A value too short for its own count is damaged; it changes nothing.
  if (stored.size() < 4 * (qsizetype(storedCount) + 1))
    return;
  for (int column = 0; column < storedCount; ++column)
    setColumnWidth(column, IntAt(stored, column + 1));
}

void CSortListCtrl::SaveColumnInfo() const {
  // Three columns take 16 bytes: the count at offset 0 and the widths at 4, 8 and 12.
  QByteArray bytes(4 * (columnCount_ + 1), '\0');
  qToLittleEndian<qint32>(columnCount_, bytes.data());
  for (int column = 0; column < columnCount_; ++column)
    qToLittleEndian<qint32>(columnWidth(column), bytes.data() + 4 * (column + 1));
  SettingsStore::WriteProfileBinary(kProfileSection, ProfileEntry(this), bytes);
}

int CSortListCtrl::AddItem(const QStringList& texts) {
  // value(0) gives an empty text for an empty list, where texts[0] would be out of range.
  const int row = InsertItem(GetItemCount(), texts.value(0));
  for (int column = 1; column < std::min<int>(columnCount_, texts.size()); ++column)
    SetItemText(row, column, texts[column]);
  return row;
}

void CSortListCtrl::OnHeaderClicked(int section) {
  ReportListCtrl::OnHeaderClicked(section);
  // The first column holds the row numbers, which are rewritten after a sort, so sorting by it
  // would have no meaning.
  if (section <= 0)
    return;
  SortColumn(section, section == sortColumn_ ? !ascending_ : true);
}

void CSortListCtrl::SortColumn(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  GetSortHeader()->SetSortArrow(column, ascending);
  sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The old numbers moved along with their rows, so they are written anew once the order stands.
  for (int row = 0; row < GetItemCount(); ++row)
    SetItemText(row, 0, QString::number(row + 1));
}

bool CSortListCtrl::RowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const {
  return CompareListCells(column, a.text(column), b.text(column)) < 0;
}
