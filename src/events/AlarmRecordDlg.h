#pragma once
// The alarm list under the video grid (dialog 308): the alarms accepted since the start, newest
// first, at most 129 rows, and the panel's own copies of them (TAlarmHistory), from which it
// shows them again by alarm type and date range. Its context menu clears the list, which also
// silences the alarm sound. Closing only hides it. Everything runs on the user-interface thread.

#include "events/AlarmEvent.h"
#include "events/AlarmHistory.h"
#include "platform/WinTypes.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QTreeWidget;
class CColorStatic;

// The filter list's entries: language text and alarm type (0 all).
struct AlarmFilterEntry {
  int textId;
  int type;
};
inline constexpr AlarmFilterEntry kAlarmFilters[] = {
    {10711, 0},     {10705, 40001}, {10707, 40003}, {10706, 40002},
    {10709, 40006}, {10704, 40007}, {10702, 40008}, {10703, 40009},
};

class TAlarmRecordDlg : public QWidget {
public:
  static constexpr UINT IDD = 308;
  static constexpr int kListId = 16237;
  static constexpr int kFilterId = 16367;
  static constexpr int kBeginId = 16174;
  static constexpr int kEndId = 16175;
  static constexpr int kMaxRowsBeforeAdd = 128; // one more row may follow
  static constexpr UINT ID_ALARM_CLEAR = 32892;
  static constexpr UINT ID_ALARM_STOP_SOUND = 32935;

  explicit TAlarmRecordDlg(QWidget* parent = nullptr);

  BOOL OnInitDialog();
  // Shows a new alarm at the top and keeps a copy.
  void AddAlarm(const ALARM_EVENT& alarm);
  void AddAlarm(const ALARM_EVENT* alarm) {
    if (alarm)
      AddAlarm(*alarm);
  }
  // Rebuilds the list from the copies by type (0 all) and the date range; the type becomes the
  // filter. End before begin: the range goes back to today and a box says why.
  void ShowAlarms(int filter);
  // The context menu's commands.
  void OnCommand(UINT id);
  // The setting "PopupAlarmWnd": a hidden panel turns its filter to a new alarm's type.
  void SetPopupQuery(std::function<bool()> query) { m_popupQuery = std::move(query); }

  int CurrentFilter() const { return m_filter; }
  int RowCount() const;
  // The texts of a row's five columns.
  QStringList RowTexts(int row) const;
  const TAlarmHistory& History() const { return m_history; }
  QTreeWidget* List() const { return m_list; }
  QComboBox* FilterList() const { return m_filterList; }
  QDateTimeEdit* BeginPicker() const { return m_begin; }
  QDateTimeEdit* EndPicker() const { return m_end; }
  int ClickedRow() const { return m_clickedRow; }
  // The right click on a row: remembers it and shows the menu.
  void OnRightClick(QPoint inViewport);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ResetRange();
  void InsertTop(const ALARM_EVENT& alarm, std::uint64_t copy);
  void SelectFilterEntry(int filter);
  void Clear();

  QTreeWidget* m_list;
  QComboBox* m_filterList;
  QDateTimeEdit* m_begin;
  QDateTimeEdit* m_end;
  CColorStatic* m_beginLabel;
  CColorStatic* m_endLabel;
  TAlarmHistory m_history;
  int m_filter = 0;
  int m_clickedRow = -1;
  std::function<bool()> m_popupQuery;
};
