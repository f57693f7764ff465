#pragma once
// Cruise paths of the selected window's camera: the cruise page of the lower tab panel (dialog
// 147) lists the camera's 5 paths and starts and stops them; the path editor (dialog 176) lists
// the points of one path and adds, changes and deletes them through the point editor (dialog
// 1709). The paths live in the camera, read and changed with its configuration calls.

#include "liveview/CruiseBlocks.h"
#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class CSortListCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The dwell time typed in the point editor: commas dropped, a decimal number; 0 when not one.
int ParseCruiseDwell(const QString& text);
inline constexpr int kCruiseDwellMin = 1, kCruiseDwellMax = 3600;

class CCruiseDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 147;
  static constexpr int kCallId = 1059, kStopId = 1062, kSetId = 1063;
  // The list's menu command: the path editor, as the set button.
  static constexpr UINT kCommandSet = 32885;

  explicit CCruiseDlg(QWidget* parent = nullptr);
  ~CCruiseDlg() override;
  BOOL OnInitDialog();

  // Asks the camera for its cruise information; when it answers, the call and stop buttons follow
  // its cruising flag and then() runs. False when no window shows a channel.
  bool LoadCruiseInfo(std::function<void()> then = {});
  // Reads asked for and not yet answered.
  int InfoReadsPending() const { return m_infoReads; }
  void OnCall();
  void OnStop();
  // Opens the path editor for the list's selected row (path 0 when none).
  void OnSet();
  // The menu of a right click on the list at a point of its viewport.
  void ShowMenu(QPoint at);
  const CRUISE_INFO& Info() const { return m_info; }
  int CurrentRow() const { return m_row; }
  CSortListCtrl* List() const { return m_list; }
  QPushButton* Button(int id) const;
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;

  // The one cruise page, which the editors reach.
  static CCruiseDlg* Current();
  // A test's hand on the path editor while it runs modally.
  static inline std::function<void(class CDlgCruiseSet&)> s_onEditorShown;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Send(int command);

  CSortListCtrl* m_list = nullptr;
  QPushButton* m_call = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_set = nullptr;
  int m_row = -1;
  int m_infoReads = 0;
  CRUISE_INFO m_info;
  QImage m_background;
};

class CDlgCruiseSet : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 176;
  static constexpr int kAddId = 1083, kDeleteId = 1086, kChangeId = 1292;

  explicit CDlgCruiseSet(QWidget* parent = nullptr);
  int DoModal();
  int m_path = 0; // set by the opener

  void ListPoints();
  // Reads the camera's paths again, after the changes already sent, and lists them.
  void ReloadPoints();
  void OnAdd();
  void OnChange();
  void OnDelete();
  CSortListCtrl* List() const { return m_list; }
  QComboBox* PathCombo() const { return m_combo; }
  // A test's hand on the point editor while it runs modally.
  static inline std::function<void(class CCruiseAdd&)> s_onPointEditorShown;

private:
  QComboBox* m_combo = nullptr;
  CSortListCtrl* m_list = nullptr;
};

class CCruiseAdd : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1709;

  explicit CCruiseAdd(CDlgCruiseSet* owner);
  int DoModal();
  void OnBnClickedOk();

  int m_preset = 0; // index: preset - 1
  int m_speed = 0;  // index: speed - 1
  int m_time = 10;
  int m_change = 0;
  QComboBox* PresetCombo() const { return m_presetCombo; }
  QComboBox* SpeedCombo() const { return m_speedCombo; }
  QLineEdit* TimeEdit() const { return m_timeEdit; }

private:
  CDlgCruiseSet* m_owner;
  QComboBox* m_presetCombo = nullptr;
  QComboBox* m_speedCombo = nullptr;
  QLineEdit* m_timeEdit = nullptr;
};
