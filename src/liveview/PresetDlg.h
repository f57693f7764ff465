#pragma once
// The preset page of the lower tab panel (dialog 145): the preset positions 1 to 255 of the
// selected window's camera, with buttons that call a preset, store the camera's present position
// as one, and delete one. The positions live in the camera; the names of presets 1 to 8 live in
// the channel's row (ChannelMng Preset1..Preset8).

#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CSortListCtrl;
class QLineEdit;
class QPushButton;

// The number text of a preset row (0-based): "01".."10", then "11".."255".
QString PresetNumberText(int row);

class CPresetDlg : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 145;
  static constexpr int kListId = 1050, kEditId = 16195;
  static constexpr int kCallId = 1194, kSetId = 1056, kDeleteId = 1053;
  static constexpr int kPresets = 255;
  // The commands of the page: store here as the current row's preset (its menu), rename the
  // current row's preset, delete (as the delete button).
  static constexpr UINT kCommandSetHere = 32882, kCommandRename = 32883, kCommandDelete = 32884;
  static constexpr int kNamedPresets = 8;

  explicit CPresetDlg(QWidget* parent = nullptr);
  ~CPresetDlg() override;
  BOOL OnInitDialog();

  void OnCall();
  void OnSet();
  void OnDelete();
  // The current row's preset gets a name from the name editor; presets 1 to 8 keep it in the
  // channel's row.
  void OnRename();
  // The menu of a right click on the list at a point of its viewport.
  void ShowMenu(QPoint at);
  int CurrentRow() const { return m_row; }
  // A test's hand on the name editor while it runs modally.
  static inline std::function<void(class CDlgPresetAdd&)> s_onNameEditorShown;
  // The names of the selected window's channel (2029).
  void ReloadNames();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CSortListCtrl* List() const { return m_list; }
  QLineEdit* NumberEdit() const { return m_edit; }
  QPushButton* Button(int id) const;
  // The speed of the PTZ page (the hosting panel sets it).
  std::function<int()> SpeedSource;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Sends a preset command when the number is in range (else the range box); call and set need
  // the channel playing.
  void SendPreset(int command);
  void SendPresetNumber(int command, int n);

  CSortListCtrl* m_list = nullptr;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_call = nullptr;
  QPushButton* m_set = nullptr;
  QPushButton* m_delete = nullptr;
  int m_row = -1;
  QImage m_background;
};

// The name editor of a preset (dialog 175): one name, placed just above its owner.
class CDlgPresetAdd : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 175;
  static constexpr int kEditId = 1112, kLabelId = 1208;

  explicit CDlgPresetAdd(QWidget* owner);
  int DoModal();
  QString m_name;
  QLineEdit* NameEdit() const { return m_edit; }

private:
  QWidget* m_owner;
  QLineEdit* m_edit = nullptr;
};
