#include "users/RecordDiskList.h"

#include "events/RecordSettingRules.h"
#include "foundation/FileSystem.h"
#include "widgets/CheckListCtrl.h"

#include <QStorageInfo>

void FillRecordDiskList(CCheckListCtrl* list, const QStringList& chosen) {
  int count = 0;
  QStringList folders;
  GetLocalDiskList(&count, &folders);
  for (const QString& folder : folders) {
    QStorageInfo storage(folder);
    const qint64 freeBytes = storage.bytesFree() / (1024 * 1024) * (1024 * 1024);
    const int row = list->InsertItem(list->GetItemCount(), QString());
    list->SetItemText(row, 1, folder);
    list->SetItemText(row, 2, DiskSizeText(double(storage.bytesTotal())));
    list->SetItemText(row, 3, DiskSizeText(double(freeBytes)));
    list->SetCheck(row, chosen.contains(folder));
  }
}

RecordDiskChoice ChooseRecordDisks(const CCheckListCtrl* list, qint64 reservedMegabytes) {
  RecordDiskChoice choice;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (!list->GetCheck(row))
      continue;
    if (reservedMegabytes > MegabytesOfSizeText(list->GetItemText(row, 3))) {
      choice.tooFull = list->GetItemText(row, 1);
      return choice;
    }
    choice.disks << list->GetItemText(row, 1);
  }
  choice.none = choice.disks.isEmpty();
  return choice;
}
