#pragma once
// The camera check list (334) with two uses. Mode 0 assigns the ticked cameras to a transfer
// server (DevMng.VtduID) and sets the others that had it back to direct (0), refilling the
// server page's device list. Mode 1 arms the ticked cameras with a time schedule (IsDefence 1 and
// ScheduleID) and disarms the others that were armed with it. A statement that fails is reported
// and leaves its camera as it was in memory; the pass goes on with the next camera.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class CCheckListCtrl;
class ReportListCtrl;

class TDeviceFormDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 334;
  static constexpr int IDC_LIST = 1296;
  enum Mode { kModeTransferServer = 0, kModeArming = 1 };

  explicit TDeviceFormDlg(QWidget* parent = nullptr);

  // Fills the list for the fields set by the caller and runs modally.
  int DoModal();
  void OnOK();

  CCheckListCtrl* List() const { return m_list; }

  ReportListCtrl* m_pOwnerList = nullptr; // mode 0: the server page's device list
  int m_nVtduID = -1;
  int m_nMode = kModeTransferServer;
  int m_nScheduleID = -1;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fill();
  void ApplyTransferServer();
  void ApplyArming();
  int IdColumn() const { return m_nMode == kModeArming ? 5 : 3; }

  CCheckListCtrl* m_list = nullptr;
  QWidget* m_buttons = nullptr;
};

// The name of a time schedule; the all-day text for 0, empty for one that does not exist.
QString ScheduleNameOf(UINT scheduleId);
