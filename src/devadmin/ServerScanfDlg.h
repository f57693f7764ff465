#pragma once
// The LAN search page (dialog 274) of the device-add dialog: seven search methods feed one result
// list (one row per IP and MAC, a kind filter, rows of stored devices checked); a click shows a row
// in the device form, a double click or the add button adds rows as devices, and the network of a
// found device can be reset or changed.
//
// The engines run on threads of their own and only produce values; every answer reaches the list
// on the user-interface thread, so the list needs no lock. Answers wait in a queue and are listed
// a slice per event-loop turn: a thousand at once never hold the user interface up. A refused
// packet is traced and counted, never boxed. Destroying the page stops every search and joins every
// worker.

#include "devadmin/SearchDeviceInfo.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"

#include <QSet>
#include <QWidget>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class CSortListCtrl;
class CLanSearchEngines;

class TServerScanfDlg : public QWidget, public MessageTarget, public TimerHost {
  Q_OBJECT

public:
  static constexpr int IDD = 274;
  static constexpr int IDC_LIST = 1144;
  static constexpr int IDC_SEARCH = 1290;
  static constexpr int IDC_ADD = 1293;
  static constexpr int IDC_METHOD = 16368;
  static constexpr int IDC_METHOD_LABEL = 16204;
  static constexpr int IDC_RESET = 16229;
  static constexpr int IDC_MODIFY = 16230;
  static constexpr UINT_PTR kAutoAddTimer = 1000;
  static constexpr UINT_PTR kIpcPollTimer = 2024; // the engines poll the IP-camera search on it
  static constexpr UINT_PTR kSearchButtonTimer = 2025;

  explicit TServerScanfDlg(QWidget* parent = nullptr);
  ~TServerScanfDlg() override;

  void OnSearch();
  void OnAddDevices();
  void OnDblClickResult();
  void OnClickResult(int row);
  void OnResetNetwork();
  void OnModifyNetwork();
  void AddFoundDevices();
  void StopSearch();
  // The IP-camera search with its poll timer 2024.
  void SetIpcSearch(BOOL on);
  void PollIpcSearch();

  // Lists one answer (user-interface thread).
  void AddSearchResult(const SearchDeviceInfo* record, const SearchRowExtra* extra);
  void MarkSearchResult(const QString& address, int port, int state);
  // The item data of a row: its network record or ONVIF entry; null when it has none.
  SearchRowExtra* RowExtra(int row) const;
  void RemoveRow(int row);

  CSortListCtrl* ResultList() const { return m_list; }
  QComboBox* MethodCombo() const { return m_method; }
  int KindFilter() const { return m_kindFilter; }
  int BatchFlag() const { return m_batch; }
  // Search packets refused as malformed since the page started.
  int RefusedPackets() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  void ClearResults();
  void Post(const SearchDeviceInfo& record, const SearchRowExtra& extra);
  // Lists the next slice of waiting answers; asks for another turn while some remain.
  void ListWaitingAnswers();
  static QString RowKey(const QString& ip, const QString& mac);

  CSortListCtrl* m_list = nullptr;
  QComboBox* m_method = nullptr;
  QLabel* m_methodLabel = nullptr;
  QPushButton* m_search = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_reset = nullptr;
  QPushButton* m_modify = nullptr;
  int m_kindFilter = 0;
  int m_batch = 1;
  QSet<QString> m_listed; // IP and MAC of every row, for the duplicate rule
  std::unique_ptr<CLanSearchEngines> m_engines;
  std::mutex m_waitingLock;
  std::deque<std::pair<SearchDeviceInfo, SearchRowExtra>> m_waiting; // under m_waitingLock
  bool m_listingAsked = false;                                       // under m_waitingLock
};
