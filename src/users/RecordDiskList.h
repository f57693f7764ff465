#pragma once
// The recording-disk list that the settings pages share: one row per recording folder with its
// total and free space, checked when the stored disks name it; and the check of the rows the
// operator chose against the space kept free.

#include <QString>
#include <QStringList>

class CCheckListCtrl;

// Adds a row (check, folder, total, free) for every recording folder, checked when chosen holds it.
void FillRecordDiskList(CCheckListCtrl* list, const QStringList& chosen);

struct RecordDiskChoice {
  QStringList disks; // the checked folders in row order, when accepted
  QString tooFull;   // the first checked folder with less free space than is kept free
  bool none = false; // no row was checked
};
// The checked rows against the space kept free (MB), as the free column shows it.
RecordDiskChoice ChooseRecordDisks(const CCheckListCtrl* list, qint64 reservedMegabytes);
