/*
 * Edits the weekly time schedules with ids 1 to 10: a list selects one, the grid and name field
 * show it, and Save stores it and copies its week to the ticked others. m_row is the selected row,
 * or -1 for none, and the actions that need a schedule check it first. Each list item carries its
 * schedule id, which also picks the copy box at id - 1. Every show of the page reloads the list
 * from LinkagePlans. A selection also sets the edited schedule id, from which an attached
 * record-plan page reloads its channels.
 */
#include "events/TimeScheduleDlg.h"

#include "events/LinkagePlans.h"
#include "events/PlanStore.h"
#include "events/RecPlanCfgDlg.h"
#include "events/ScheduleWnd.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/EmptyPanel.h"
#include "widgets/FramedDialog.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

constexpr int kOperationScheduleSaved = 10108;
constexpr int kListWidth = 180;

// One opener serves all pages of the program. It is empty until SetArmingList fills it, and
// OnArmDevices then opens nothing.
TTimeScheduleDlg::ArmingList& ArmingListOpener() {
  static TTimeScheduleDlg::ArmingList list;
  return list;
}

} // namespace

TTimeScheduleDlg::TTimeScheduleDlg(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "TTimeScheduleDlg"); // the page colour of the console look
  m_title = CreateControl<QLabel>(this, 1001);
  m_title->setText(GetLanText(10993));
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_list = CreateControl<QTreeWidget>(this, IDC_LIST);
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({GetLanText(11053), GetLanText(11054)});
  m_list->setColumnWidth(0, 60);
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->header()->setSectionsMovable(true);
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { OnListClick(item); });
  // Mouse presses reach the viewport, not the tree itself, and itemClicked stays silent for the
  // empty area below the rows.
  m_list->viewport()->installEventFilter(this);
  m_nameLabel = CreateControl<QLabel>(this, 1208);
  m_nameLabel->setText(GetLanText(10788));
  m_name = CreateControl<QLineEdit>(this, IDC_NAME);
  m_name->setMaxLength(kPlanNameChars);
  m_grid = new CScheduleWnd(this);
  m_copyLabel = CreateControl<QLabel>(this, 16243);
  m_copyLabel->setText(GetLanText(10850));
  for (size_t i = 0; i < m_copy.size(); ++i) {
    m_copy[i] = CreateControl<QCheckBox>(this, kCopyIds[i]);
    connect(m_copy[i], &QCheckBox::toggled, this, [this] { OnCopyBox(); });
  }
  m_checkAll = CreateControl<QCheckBox>(this, IDC_CHECK_ALL);
  m_checkAll->setText(GetLanText(10467));
  // Uses clicked, not toggled, so that OnCopyBox can set this box from code without changing the
  // ten others.
  connect(m_checkAll, &QCheckBox::clicked, this, [this](bool on) {
    for (QCheckBox* box : m_copy) {
      // Without the blocker each box would run OnCopyBox in the middle of the loop and flip the
      // "all" box back while some are still unticked.
      const QSignalBlocker quiet(box);
      box->setChecked(on);
    }
  });
  m_clear = CreateControl<QPushButton>(this, IDC_CLEAR);
  m_clear->setText(GetLanText(10149));
  connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
  m_save = CreateControl<QPushButton>(this, IDC_SAVE);
  m_save->setText(GetLanText(10295));
  connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
  m_ok = CreateControl<QPushButton>(this, IDC_OK);
  m_ok->setText(GetLanText(10293));
  m_ok->hide(); // only a dialog of its own ends with it
  m_recordPlan = CreateControl<QPushButton>(this, IDC_RECORD_PLAN);
  m_recordPlan->setText(GetLanText(11056));
  m_recordPlan->hide();
  connect(m_recordPlan, &QPushButton::clicked, this, [this] { OnRecordPlan(); });
  m_armDevices = CreateControl<QPushButton>(this, IDC_ARM_DEVICES);
  m_armDevices->setText(GetLanText(11123));
  m_armDevices->hide();
  connect(m_armDevices, &QPushButton::clicked, this, [this] { OnArmDevices(); });
  resize(1000, 600);
}

// Gives the schedule id stored in the row, or 0 when there is no such row; real ids start at 1, so
// 0 can stand for none.
int TTimeScheduleDlg::RowID(int row) const {
  const QTreeWidgetItem* item = m_list->topLevelItem(row);
  return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// Ids that LinkagePlans does not know are left out, so row and id can differ: without id 2, id 3
// sits in row 1 and is numbered "2". Code that needs the id must therefore ask RowID. The first
// row is selected afterwards, which replaces whatever the grid held unsaved.
void TTimeScheduleDlg::FillScheduleList() {
  m_list->clear();
  for (int id = 1; id <= 10; ++id) {
    TIME_SCHEDULE schedule;
    if (!LinkagePlans().GetTimeSchedule(id, &schedule))
      continue;
    auto* item = new QTreeWidgetItem(
        m_list, {QString::number(m_list->topLevelItemCount() + 1), schedule.Name});
    item->setData(0, Qt::UserRole, id);
    m_copy[size_t(id - 1)]->setText(schedule.Name);
  }
  if (m_list->topLevelItemCount() > 0) {
    m_row = 0;
    m_list->setCurrentItem(m_list->topLevelItem(0));
    ShowSchedule(RowID(0));
    // The record-plan page ticks the channels of the schedule shown, also before any click.
    SetEditedScheduleID(RowID(0));
    if (m_planPage)
      m_planPage->Reload();
  } else {
    m_row = -1;
  }
  // The new names can change the width of the copy boxes, so the layout is worked out again.
  LayoutControls();
}

// An id that is not found leaves the grid and the name field as they were.
void TTimeScheduleDlg::ShowSchedule(int id) {
  TIME_SCHEDULE schedule;
  if (!LinkagePlans().GetTimeSchedule(id, &schedule))
    return;
  m_grid->SetSchedule(&schedule);
  m_name->setText(schedule.Name);
}

// A null item means a click on no row: the grid is emptied and m_row becomes -1, so a later Save
// is refused with a message. The name field keeps its text.
void TTimeScheduleDlg::OnListClick(QTreeWidgetItem* item) {
  m_row = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (m_row < 0) {
    m_grid->SetSchedule(nullptr);
    return;
  }
  ShowSchedule(RowID(m_row));
  // The id must be set before Reload, because the record-plan page shows the channels of the
  // edited schedule.
  SetEditedScheduleID(RowID(m_row));
  if (m_planPage)
    m_planPage->Reload();
}

// Stores the week now in the grid under the id of the given row. OnSave uses it for the selected
// schedule and for each copy target, so only id and name differ between them. The id test comes
// first, so nothing is stored for a missing row.
bool TTimeScheduleDlg::SaveSchedule(int row, const QString& name) {
  TIME_SCHEDULE schedule = m_grid->GetSchedule();
  schedule.ID = RowID(row);
  schedule.Name = name;
  return schedule.ID > 0 && StoreSchedule(schedule);
}

void TTimeScheduleDlg::OnSave() {
  if (!SelectedScheduleOrRefuse())
    return;
  const QString name = m_name->text();
  // A week the database refused is neither copied nor reported as saved.
  if (!SaveSchedule(m_row, name))
    return;
  if (m_planPage)
    m_planPage->SaveChannels();
  // The index is in range: rows are filled with ids 1 to 10 only, and SaveSchedule has just
  // refused an id of 0.
  m_copy[size_t(RowID(m_row) - 1)]->setText(name);
  for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
    const int id = RowID(row);
    // The selected row is skipped, as it is stored already, and each target keeps its own name
    // from column 1. With id 1 selected and boxes 1 and 3 ticked, only id 3 receives a copy.
    if (row != m_row && id >= 1 && id <= 10 && m_copy[size_t(id - 1)]->isChecked())
      SaveSchedule(row, m_list->topLevelItem(row)->text(1));
  }
  m_list->topLevelItem(m_row)->setText(1, name);
  ReportSaved(kOperationScheduleSaved, name);
}

// Empties the grid only; the selection stays and the stored week is unchanged until Save.
void TTimeScheduleDlg::OnClear() { m_grid->SetSchedule(nullptr); }

void TTimeScheduleDlg::SetArmingList(ArmingList list) { ArmingListOpener() = std::move(list); }

QWidget* TTimeScheduleDlg::GetDlgItem(int id) const { return GetControl(this, id); }

// Returns the id of the selected schedule, or 0 after telling the user that none is selected;
// callers stop on 0.
int TTimeScheduleDlg::SelectedScheduleOrRefuse() {
  if (m_row < 0 || m_row >= m_list->topLevelItemCount()) {
    MyMessageBox::Show(GetLanText(10737), GetLanText(10122), 0);
    return 0;
  }
  return RowID(m_row); // row + 1: the list holds the ten schedules in order
}

void TTimeScheduleDlg::OnRecordPlan() {
  if (const int schedule = SelectedScheduleOrRefuse())
    RunRecordPlanDialog(this, schedule);
}

void TTimeScheduleDlg::OnArmDevices() {
  const int schedule = SelectedScheduleOrRefuse();
  if (schedule && ArmingListOpener())
    ArmingListOpener()(this, schedule);
}

// Keeps the "all" box ticked exactly while all ten boxes are. Setting it from code emits no
// clicked signal, so the boxes are not changed in return.
void TTimeScheduleDlg::OnCopyBox() {
  const bool all = std::all_of(m_copy.begin(), m_copy.end(),
                               [](const QCheckBox* box) { return box->isChecked(); });
  m_checkAll->setChecked(all);
}

bool TTimeScheduleDlg::eventFilter(QObject* watched, QEvent* event) {
  // A click below the last row empties the grid.
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress &&
      !m_list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
    OnListClick(nullptr);
  // The press is passed on, so the tree still handles it as usual.
  return QWidget::eventFilter(watched, event);
}

void TTimeScheduleDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FillScheduleList();
}

void TTimeScheduleDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void TTimeScheduleDlg::LayoutControls() {
  const int w = width(), h = height();
  m_title->setGeometry(10, 10, std::max(0, w - 20), 24);
  m_list->setGeometry(10, 50, kListWidth, std::max(0, h - 60));
  const int left = 10 + kListWidth + 20;
  m_nameLabel->adjustSize();
  m_nameLabel->setGeometry(left, 50, m_nameLabel->width(), 24);
  m_name->setGeometry(m_nameLabel->geometry().right() + 20, 50, 200, 24);
  // The grid is at least 400 wide, even if it then runs past the page. At a page width of 1000,
  // left is 210 and gridRight 980, which makes it 770 wide.
  const int gridRight = std::max(left + 400, w - 20);
  m_grid->setGeometry(left, 90, gridRight - left, 330);
  // The label with "all" below it, then two rows of five copy targets, each as wide as the
  // widest name.
  m_copyLabel->adjustSize();
  const int labelWidth = std::max(m_copyLabel->width(), m_checkAll->sizeHint().width());
  m_copyLabel->setGeometry(left, 440, labelWidth, 22);
  m_checkAll->setGeometry(left, 468, labelWidth, 22);
  int boxWidth = 80;
  for (QCheckBox* box : m_copy)
    boxWidth = std::max(boxWidth, box->sizeHint().width());
  // Five boxes fill a row: index 7 lands in column 2 of the second row, at 440 + 28 = 468, level
  // with the "all" box.
  const int boxLeft = left + labelWidth + 12;
  for (size_t i = 0; i < m_copy.size(); ++i)
    m_copy[i]->setGeometry(boxLeft + int(i % 5) * (boxWidth + 8), 440 + int(i / 5) * 28, boxWidth,
                           22);
  const int buttonTop = 510;
  const int saveWidth = std::max(90, m_save->sizeHint().width());
  const int clearWidth = std::max(90, m_clear->sizeHint().width());
  const int okWidth = std::max(90, m_ok->sizeHint().width());
  // Buttons are placed from the right edge inwards. At a page width of 1180 and minimum button
  // widths, OK starts at 1070, Save at 970 and Clear at 870; without OK, Save moves to the edge.
  int right = gridRight;
  // isVisibleTo asks whether the button would show along with the page, so it also answers rightly
  // before the page itself is on screen.
  if (m_ok->isVisibleTo(this)) {
    m_ok->setGeometry(right - okWidth, buttonTop, okWidth, 28);
    right -= okWidth + 10;
  }
  m_save->setGeometry(right - saveWidth, buttonTop, saveWidth, 28);
  m_clear->setGeometry(right - saveWidth - 10 - clearWidth, buttonTop, clearWidth, 28);
}

void TTimeScheduleDlg::keyPressEvent(QKeyEvent* event) {
  // Neither key closes the page.
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  // Accepting the event keeps it from travelling up to an enclosing dialog, which would act on
  // these keys.
  case Qt::Key_Enter: return event->accept();
  default: QWidget::keyPressEvent(event);
  }
}

// Runs the page as a modal dialog and returns the dialog's result code. OK only closes it; a
// changed week is stored by Save alone.
int RunTimeScheduleDialog(QWidget* owner) {
  CFramedDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("TimeScheduleDialog"));
  dialog.setWindowTitle(GetLanText(10993));
  auto* page = new TTimeScheduleDlg;
  page->OkButton()->show();
  QObject::connect(page->OkButton(), &QPushButton::clicked, &dialog, &QDialog::accept);
  page->resize(1180, 560);
  dialog.SetContent(page);
  if (owner)
    dialog.CentreOver(owner->window());
  return dialog.exec();
}
