#pragma once
// CSetupWizardSearchDev: the wizard's page that searches the local network for devices of one
// protocol family, lists what it finds with the outcome of the default login, shows the devices
// already in the system and deletes them, and hands the checked results to the batch add.
//
// The engines run on threads of their own; every result reaches the result list on the
// user-interface thread, where the kind filter, the duplicate rule and the pre-check against
// DevMng are applied. Destroying the page stops every search and joins every worker.

#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/SearchDeviceInfo.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"
#include "wizard/WizardHostNumbers.h"
#include "wizard/WizardLoginCheck.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Whether DevMng holds a found row's camera: the identity check of every device addition, with
// the type its kind is added as and the address it is stored under (an ONVIF camera's service
// address).
bool IsAddressInDevMng(const QString& kind, const QString& ip, const QString& address,
                       const QString& webPort, const QString& dataPort);

class QComboBox;
class QPushButton;
class CSortListCtrl;
class ReportListCtrl;
class CWizardLoginCheck;
class CLanSearchEngines;
class CWizardBatchAdd;

class CSetupWizardSearchDev : public QWidget, public MessageTarget, public TimerHost {
  Q_OBJECT

public:
  static constexpr int IDD = 250;
  static constexpr int kAddedListId = 16256;
  static constexpr int kResultListId = 1144;
  static constexpr int kProtocolComboId = 16368;
  static constexpr int kSearchId = 1290;
  static constexpr int kBatchAddId = 1293;
  static constexpr int kDeleteId = 1708;
  static constexpr int kManualAddId = 1016;
  static constexpr UINT_PTR kSearchButtonTimer = 2025;
  static constexpr UINT_PTR kLoginCheckTimer = 3;
  static constexpr UINT_PTR kIpcPollTimer = 2024; // the engines poll the IP-camera search on it

  explicit CSetupWizardSearchDev(QWidget* parent = nullptr);
  ~CSetupWizardSearchDev() override;

  void OnSearch();
  void RefreshAddedList();
  int AddedDeviceCount() const;
  void OnDeleteDevice();
  void OnManualAdd();
  void OnBatchAdd();
  // Replace the manual add dialog and the batch add when set.
  std::function<void(CSetupWizardSearchDev*)> ManualAdd;
  std::function<void(CSetupWizardSearchDev*)> BatchAdd;
  // The batch add of the page, made on first use.
  CWizardBatchAdd& Batch();
  // TRUE when two or more result rows show this IP and data port.
  BOOL CountRowsWithAddress(const QString& ip, const QString& dataPort) const;
  // The PC's addresses that new device addresses are made in; the machine's own by default.
  std::function<QStringList()> localAddresses;
  // The login check's probe of one row (runs on the check's worker); the row's kind rule when
  // unset.
  std::function<bool(const CWizardLoginCheck::Row& row, int* error)> loginProbe;

  // Lists one record on the user-interface thread.
  void AddSearchResult(const SearchDeviceInfo* record, const SearchRowExtra* extra);
  // The extra block of a result row; null when it has none.
  const SearchRowExtra* RowExtra(int row) const;
  CSortListCtrl* ResultList() const { return m_result; }
  ReportListCtrl* AddedList() const { return m_added; }
  QComboBox* ProtocolCombo() const { return m_protocol; }
  int KindFilter() const { return m_kindFilter; }

  // Addresses for devices moved into the PC's subnet (see CWizardHostNumbers).
  std::uint32_t MakeWizardAddress(int kind);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

private:
  struct RowData {
    std::uint64_t id = 0; // never reused, so a late login outcome finds no other row
    SearchRowExtra extra;
  };
  void BuildControls();
  void StartLoginCheck();
  void StopSearch();
  // The IP-camera search with its poll timer 2024.
  void SetIpcSearch(BOOL on);
  void PollIpcSearch();
  void Post(const SearchDeviceInfo& record, const SearchRowExtra& extra);
  void WriteLoginOutcome(std::uint64_t key, int textId);
  void ClearResults();
  // The found rows of a removed device are no longer marked as stored.
  void UntickFoundRows(const QString& host, const QString& dataPort);

  ReportListCtrl* m_added;
  CSortListCtrl* m_result;
  QComboBox* m_protocol;
  QPushButton* m_search;
  int m_kindFilter = 0;
  CWizardHostNumbers m_hostNumbers;
  std::vector<std::unique_ptr<RowData>> m_rows; // item data of the result rows
  std::uint64_t m_nextRowId = 1;
  std::unique_ptr<CLanSearchEngines> m_engines;
  std::unique_ptr<CWizardLoginCheck> m_loginCheck;
  std::unique_ptr<CWizardBatchAdd> m_batch;
};
