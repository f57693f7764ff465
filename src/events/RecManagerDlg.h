#pragma once
// The recording list (dialog 1668), opened by the bottom tool bar: one row per channel that is
// recording now, with its device, stream, record schedule, state and file.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

#include <QStringList>

class CDeviceBase;
class QTreeWidget;

// The texts of a recording channel's row, columns 0 to 8 (row is its index in the list).
QStringList RecordingRowTexts(int row, CDeviceBase* channel);

class TRecManagerDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1668;
  static constexpr int IDC_LIST = 1580;

  explicit TRecManagerDlg(QWidget* parent = nullptr);

  int DoModal() { return exec(); }
  void FillList();
  QTreeWidget* List() const { return m_list; }

private:
  QTreeWidget* m_list = nullptr;
};
