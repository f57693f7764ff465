#include "widgets_aux/ProgressListCtrl.h"

#include "platform/WindowMessages.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets_aux/TextProgressCtrl.h"

CProgressListCtrl::CProgressListCtrl(QWidget* parent)
    : ReportListCtrl(new CCheckHeadCtrl, parent) {}

CTextProgressCtrl* CProgressListCtrl::GetProgressBar(int row) const {
  QTreeWidgetItem* item = Row(row);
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
