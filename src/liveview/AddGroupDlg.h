#pragma once
// The properties of one view group (dialog 1286): its name, dwell time, layout and cycle flag,
// shown read-only (mode 1) or for editing (mode 2). The caller fills the members before DoModal
// and reads them after IDOK; OK checks the fields against the other groups of the store.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

class TAddGroupDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1286;
  static constexpr int IDC_NAME = 1287;
  static constexpr int IDC_DELAY = 1109;
  static constexpr int IDC_LAYOUT = 1311;
  static constexpr int IDC_CIRCLE = 1347;

  explicit TAddGroupDlg(QWidget* parent = nullptr);

  // IDOK or IDCANCEL.
  int DoModal();
  void OnBnClickedOk();

  QString m_name;
  int m_mode = 1; // 1 view only, 2 edit
  int m_groupId = 0;
  int m_delay = 0;
  int m_layout = 16;
  int m_circle = 0;
  int m_channelCount = 0;

private:
  void OnInitDialog();

  QLineEdit* m_nameEdit = nullptr;
  QLineEdit* m_delayEdit = nullptr;
  QComboBox* m_layoutBox = nullptr;
  QCheckBox* m_circleBox = nullptr;
};
