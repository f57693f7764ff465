/*
 * Builds the columns from a heading text and places a progress bar in a row's cell when the row
 * first gets a position. The tree holds the bars, so no separate list is kept.
 */
#include "widgets_aux/ProgressListCtrl.h"

#include "foundation/WidgetHelpers.h"
#include "platform/WindowMessages.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets_aux/TextProgressCtrl.h"

#include <algorithm>

CProgressListCtrl::CProgressListCtrl(QWidget* parent)
    : ReportListCtrl(new CCheckHeadCtrl, parent) {}

BOOL CProgressListCtrl::SetHeadings(const QString& headings) {
  return InsertListColumns(headings, [this](int, const ListColumn& column) {
    // The counter lives on between calls: after three columns, the next call starts at index 3.
    const int index = columnCounter_++;
    setColumnCount(std::max(columnCount(), index + 1));
    headerItem()->setText(index, column.title);
    headerItem()->setTextAlignment(index, Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(index, column.width);
    return true;
  });
}

CTextProgressCtrl* CProgressListCtrl::GetProgressBar(int row) const {
  QTreeWidgetItem* item = Row(row);
  // Looks in the current progress column, so bars made before SetProgressColumn changed it are not
  // found.
  return item ? qobject_cast<CTextProgressCtrl*>(itemWidget(item, progressColumn_)) : nullptr;
}

BOOL CProgressListCtrl::SetItemProgress(int row, int position) {
  QTreeWidgetItem* item = Row(row);
  if (!item || progressColumn_ < 0 || progressColumn_ >= columnCount())
    return FALSE;
  CTextProgressCtrl* bar = GetProgressBar(row);
  if (!bar) {
    bar = new CTextProgressCtrl;
    setItemWidget(item, progressColumn_, bar);
  }
  SendMessage(bar->GetSafeHwnd(), PBM_SETPOS, WPARAM(position), 0);
  return TRUE;
}
