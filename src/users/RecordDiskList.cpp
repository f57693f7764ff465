/*
 * Fills a checkable list with recording folders, lets the operator add one, and reads the checked
 * rows back as a choice. The rows are the working state: AddDiskRow puts the folder into column 1
 * and the free space into column 3, and AddChosenDisk and ChooseRecordDisks read those same
 * columns. Their numbers must therefore change together.
 */
#include "users/RecordDiskList.h"

#include "events/RecordSettingRules.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/DialogLook.h"

#include <QFileDialog>
#include <QPushButton>
#include <QStorageInfo>

namespace {

void AddDiskRow(CCheckListCtrl* list, const QString& folder, bool checked) {
  QStorageInfo storage(folder);
  // The integer division drops the part of a megabyte: 5,767,168 bytes (5.5 MB) become 5,242,880
  // (5 MB).
  const qint64 freeBytes = storage.bytesFree() / (1024 * 1024) * (1024 * 1024);
  const int row = list->InsertItem(list->GetItemCount(), QString());
  list->SetItemText(row, 1, folder);
  list->topLevelItem(row)->setToolTip(1, folder); // a long folder is cut in its column
  list->SetItemText(row, 2, DiskSizeText(double(storage.bytesTotal())));
  list->SetItemText(row, 3, DiskSizeText(double(freeBytes)));
  list->SetCheck(row, checked);
}

} // namespace

void FillRecordDiskList(CCheckListCtrl* list, const QStringList& chosen) {
  int count = 0;
  QStringList folders;
  GetLocalDiskList(&count, &folders);
  for (const QString& folder : folders)
    AddDiskRow(list, folder, chosen.contains(folder));
}

QPushButton* MakeAddDiskButton(QWidget* page, CCheckListCtrl* list, const FolderChooser* chooser) {
  auto* button = CreateControl<QPushButton>(page, kAddDiskId);
  button->setText(GetLanText(kAddDiskText));
  button->setAutoDefault(false);
  // The lambda keeps the chooser's address and looks at it on each click, so a function assigned
  // later is used and the object must live as long as the connection. With page as the context,
  // the connection ends when the page is destroyed.
  QObject::connect(button, &QPushButton::clicked, page, [page, list, chooser] {
    const QString title = GetLanText(kAddDiskText);
    const QString folder = chooser && *chooser ? (*chooser)(title, QString())
                                               : QFileDialog::getExistingDirectory(page, title);
    if (!folder.isEmpty())
      AddChosenDisk(list, folder);
  });
  return button;
}

void AddChosenDisk(CCheckListCtrl* list, const QString& chosen) {
  QString folder = chosen;
  // The row search below compares exact text, so the folder first gets forward slashes and one at
  // its end: "D:\Rec" becomes "D:/Rec/".
  folder.replace(u'\\', u'/');
  if (!folder.endsWith(u'/'))
    folder += u'/';
  AddKnownRecordingFolder(folder);
  for (int row = 0; row < list->GetItemCount(); ++row)
    if (list->GetItemText(row, 1) == folder) {
      list->SetCheck(row, TRUE);
      return;
    }
  AddDiskRow(list, folder, true);
}

RecordDiskChoice ChooseRecordDisks(const CCheckListCtrl* list, qint64 reservedMegabytes) {
  RecordDiskChoice choice;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (!list->GetCheck(row))
      continue;
    // The free space is read back from the row's text; a row with exactly the reserved amount
    // passes. The first checked row with less ends the loop: disks then holds just the rows
    // accepted before it and none stays false, so a caller has to look at tooFull first.
    if (reservedMegabytes > MegabytesOfSizeText(list->GetItemText(row, 3))) {
      choice.tooFull = list->GetItemText(row, 1);
      return choice;
    }
    choice.disks << list->GetItemText(row, 1);
  }
  choice.none = choice.disks.isEmpty();
  return choice;
}
