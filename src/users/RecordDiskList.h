#pragma once
// The recording-disk list that the settings pages share: one row per recording folder with its
// total and free space, checked when the stored disks name it; and the check of the rows the
// operator chose against the space kept free.

#include <QString>
#include <QStringList>

#include <functional>

class CCheckListCtrl;
class QPushButton;
class QWidget;

using FolderChooser = std::function<QString(const QString& title, const QString& start)>;

// Adds a row (check, folder, total, free) for every recording folder, checked when chosen holds it.
void FillRecordDiskList(CCheckListCtrl* list, const QStringList& chosen);

// The button beside a disk list that adds a folder the operator chooses (with the chooser when
// one is set, else the folder dialog).
inline constexpr int kAddDiskId = 16400;
inline constexpr int kAddDiskText = 13571;
QPushButton* MakeAddDiskButton(QWidget* page, CCheckListCtrl* list, const FolderChooser* chooser);
// The chosen folder becomes a checked row, or checks its row when listed, and stays on offer
// from then on, ticked or not.
void AddChosenDisk(CCheckListCtrl* list, const QString& folder);

struct RecordDiskChoice {
  QStringList disks; // the checked folders in row order, when accepted
  QString tooFull;   // the first checked folder with less free space than is kept free
  bool none = false; // no row was checked
};
// The checked rows against the space kept free (MB), as the free column shows it.
RecordDiskChoice ChooseRecordDisks(const CCheckListCtrl* list, qint64 reservedMegabytes);
