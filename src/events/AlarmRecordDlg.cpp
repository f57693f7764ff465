/*
 * Shows alarms in a list and keeps a copy of each in m_history. AddAlarm stores the copy first and
 * adds a row if the current filter lets it through; ShowAlarms throws the rows away and builds
 * them again from the copies. A row added live carries the id of its copy, so dropping the oldest
 * row drops its copy too, while a rebuilt row carries none. m_filter links the two paths, as it
 * decides which later alarms get a row.
 */
#include "events/AlarmRecordDlg.h"

#include "device/ObjectRegistry.h"
#include "events/RecordServices.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/WidgetHelpers.h"
#include "liveview/PreviewMenu.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinPalette.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Item data of column 0 holding the id of the row's copy in m_history; absent on rows that
// ShowAlarms built.
constexpr int kCopyRole = Qt::UserRole;
constexpr int kRowHeight = 21;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The types a hidden panel turns its filter to.
bool PopsUp(int type) {
  switch (type) {
  case ALARM_MOTION_DETECT:
  case ALARM_INPUT:
  case ALARM_VIDEO_LOST:
  case ALARM_ANY:
  case ALARM_DEVICE_600:
  case ALARM_DEVICE_602:
  case ALARM_DEVICE_604: return true;
  default: return false;
  }
}

QString LocalTimeText(std::int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(kTimeFormat);
}

void TraceTime(const QDateTime& time) { DebugTrace(u"%s \n", time.toString(kTimeFormat)); }

} // namespace

TAlarmRecordDlg::TAlarmRecordDlg(QWidget* parent)
    : QWidget(parent), m_list(CreateControl<QTreeWidget>(this, kListId)),
      m_filterList(CreateControl<QComboBox>(this, kFilterId)),
      m_begin(CreateControl<QDateTimeEdit>(this, kBeginId)),
      m_end(CreateControl<QDateTimeEdit>(this, kEndId)),
      m_beginLabel(CreateControl<CColorStatic>(this, 16176)),
      m_endLabel(CreateControl<CColorStatic>(this, 1324)) {
  setObjectName(QStringLiteral("TAlarmRecordDlg"));
  FillBackground(this, SkinPalette::WindowDeep);
  OnInitDialog();
}

BOOL TAlarmRecordDlg::OnInitDialog() {
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setUniformRowHeights(true);
  InsertListColumns(GetLanText(10085), m_list);
  // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not on
  // the list itself.
  m_list->viewport()->installEventFilter(this);

  // The alarm type travels as item data: the handler below reads it, and SelectFilterEntry finds
  // the entry by it.
  for (const AlarmFilterEntry& entry : kAlarmFilters)
    m_filterList->addItem(GetLanText(entry.textId), entry.type);
  m_filterList->setCurrentIndex(0);
  // activated is emitted for the user's choice only, so setCurrentIndex in SelectFilterEntry does
  // not start ShowAlarms again.
  connect(m_filterList, &QComboBox::activated, this,
          [this](int index) { ShowAlarms(m_filterList->itemData(index).toInt()); });

  // Hidden buttons of the template that run the same filters.
  static constexpr std::pair<int, int> kButtons[] = {
      {1577, 0}, {1578, 40001}, {1579, 40003}, {1011, 40002}, {1015, 40006}};
  for (const auto& [id, type] : kButtons) {
    auto* button = CreateControl<QPushButton>(this, id);
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, type = type] { ShowAlarms(type); });
  }
  CreateControl<QCheckBox>(this, 16241)->hide();

  for (CColorStatic* label : {m_beginLabel, m_endLabel})
    label->SetTextColor(QColorToColorRef(QColor(SkinPalette::Text)));
  m_beginLabel->setText(GetLanText(10220));
  m_endLabel->setText(GetLanText(10221));
  for (QDateTimeEdit* picker : {m_begin, m_end}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  // The range must be set first, because ShowAlarms reads both pickers.
  ResetRange();
  ShowAlarms(0);
  return TRUE;
}

// The pickers display only the date, but the time of day set here still counts in ShowAlarms: one
// day runs from 00:00:00 to 23:59:59.
void TAlarmRecordDlg::ResetRange() {
  const QDate today = Clock::instance().now().date();
  m_begin->setDateTime(QDateTime(today, QTime(0, 0, 0)));
  m_end->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

int TAlarmRecordDlg::RowCount() const { return m_list->topLevelItemCount(); }

// A row number out of range gives an empty list.
QStringList TAlarmRecordDlg::RowTexts(int row) const {
  QStringList texts;
  if (const QTreeWidgetItem* item = m_list->topLevelItem(row))
    for (int column = 0; column < item->columnCount(); ++column)
      texts << item->text(column);
  return texts;
}

// A copy id of 0 means that the row has no copy to take along when it is dropped.
void TAlarmRecordDlg::InsertTop(const ALARM_EVENT& alarm, std::uint64_t copy) {
  // The number is taken before the row goes in: with 3 rows present the new top row gets 4, padded
  // to five places.
  auto* item = new QTreeWidgetItem(QStringList{QString::asprintf("%5d", RowCount() + 1),
                                               LocalTimeText(alarm.time), alarm.UserName,
                                               alarm.TypeText, alarm.Source});
  if (copy)
    item->setData(0, kCopyRole, QVariant::fromValue<qulonglong>(copy));
  m_list->insertTopLevelItem(0, item);
  DebugTrace(u"TAlarmRecordDlg: row of %s\n", alarm.Source);
}

// With 128 rows nothing is dropped and the list grows to 129; with 129 the bottom row goes first,
// which keeps it at 129. The date range is not consulted, so a new alarm gets its row whatever the
// pickers say.
void TAlarmRecordDlg::AddAlarm(const ALARM_EVENT& alarm) {
  if (RowCount() > kMaxRowsBeforeAdd) {
    // takeTopLevelItem hands the item over to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QTreeWidgetItem> oldest(m_list->takeTopLevelItem(RowCount() - 1));
    if (const QVariant copy = oldest->data(0, kCopyRole); copy.isValid())
      m_history.Remove(copy.toULongLong());
  }
  // The copy is kept even when the filter hides the alarm, so that a later ShowAlarms can find it.
  const std::uint64_t copy = m_history.Add(alarm);
  if (m_filter == 0 || m_filter == alarm.AlarmType)
    InsertTop(alarm, copy);
  // The rebuild replaces the row that may just have been inserted. It relies on the copy already
  // being in m_history, otherwise the new alarm would be missing from its own filter.
  if (!isVisible() && m_popupQuery && m_popupQuery() && PopsUp(alarm.AlarmType))
    ShowAlarms(alarm.AlarmType);
}

void TAlarmRecordDlg::ShowAlarms(int filter) {
  const QDateTime begin = m_begin->dateTime();
  const QDateTime end = m_end->dateTime();
  TraceTime(begin);
  TraceTime(end);
  // A reversed range ends here with the rows and m_filter as they were.
  if (end < begin) {
    ResetRange();
    MyMessageBox::Show(GetLanText(11033), GetLanText(10292));
    return;
  }
  m_list->clear();
  // The rows it counted are gone, so an old index would point at another alarm.
  m_clickedRow = -1;
  // Each row goes in above the one before, so the last alarm that Select returns ends at the top.
  for (const ALARM_EVENT& alarm :
       m_history.Select(filter, begin.toSecsSinceEpoch(), end.toSecsSinceEpoch()))
    InsertTop(alarm, 0);
  m_filter = filter;
  SelectFilterEntry(filter);
}

// A type without an entry in kAlarmFilters leaves the combo box as it is.
void TAlarmRecordDlg::SelectFilterEntry(int filter) {
  const int index = m_filterList->findData(filter);
  if (index >= 0)
    m_filterList->setCurrentIndex(index);
}

// Only a click on a row opens the menu; one on empty space just resets m_clickedRow to -1.
void TAlarmRecordDlg::OnRightClick(QPoint inViewport) {
  QTreeWidgetItem* item = m_list->itemAt(inViewport);
  m_clickedRow = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (m_clickedRow < 0)
    return;
  // The menu is given the address of this local, which therefore has to live until TrackPopupMenu
  // returns.
  MenuItemData clear(GetLanText(10149), kMenuItemNormal);
  CMyMenu menu(FittingMenuWidth(100, {clear.text}), 25);
  menu.AppendMenu(MF_OWNERDRAW, ID_ALARM_CLEAR, &clear);
  const QPoint screen = m_list->viewport()->mapToGlobal(inViewport);
  // With TPM_RETURNCMD the chosen id comes back as the result, and 0 when the menu is dismissed,
  // so that case runs no command.
  if (const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                              screen.x(), screen.y()))
    OnCommand(chosen);
}

void TAlarmRecordDlg::OnCommand(UINT id) {
  if (id == ID_ALARM_CLEAR)
    Clear();
  else if (id == ID_ALARM_STOP_SOUND)
    PostMessage(GetMainWindow(), WM_STOP_ALARM_SOUND, 0, 0);
}

// Drops the copies of every type and not just the rows in view, so no filter can bring them back.
// The sound is stopped by a posted message, after this call has returned.
void TAlarmRecordDlg::Clear() {
  m_history.Clear();
  m_list->clear();
  m_clickedRow = -1;
  PostMessage(GetMainWindow(), WM_STOP_ALARM_SOUND, 0, 0);
}

bool TAlarmRecordDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    if (auto* mouse = static_cast<QMouseEvent*>(event); mouse->button() == Qt::RightButton) {
      OnRightClick(mouse->position().toPoint());
      // The right button's release ends here; other events go on to the base class.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Lays the controls out from left to right. With pickers 90 wide the labels start at 0 and 225,
// the pickers at 115 and 340, and the filter list at 440. The list starts at 36; in a panel 300
// high it gets 254 pixels, which leaves 10 free below it.
void TAlarmRecordDlg::resizeEvent(QResizeEvent*) {
  // Holds back repainting while the controls move; every path must reach the call that turns it on
  // again.
  setUpdatesEnabled(false);
  const QRect area = rect();
  const int top = area.top() + 10;
  int x = area.left();
  m_beginLabel->setGeometry(x, top, 110, kRowHeight);
  x += 110 + 5;
  // 90 pixels, or what the date needs beside the calendar button in this font.
  const int picker = std::max(90, m_begin->sizeHint().width());
  m_begin->setGeometry(x, top, picker, kRowHeight);
  x += picker + 20;
  m_endLabel->setGeometry(x, top, 110, kRowHeight);
  x += 110 + 5;
  m_end->setGeometry(x, top, picker, kRowHeight);
  x += picker + 10;
  m_filterList->setGeometry(x, top, 130, kRowHeight);
  const int listTop = top + kRowHeight + 5;
  m_list->setGeometry(area.left() + 4, listTop, area.width() - 8, area.bottom() - 9 - listTop);
  setUpdatesEnabled(true);
  update();
}

// Refusing the event keeps the widget, its rows and copies alive, so AddAlarm goes on working
// while the panel is hidden.
void TAlarmRecordDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}
