#pragma once
// What the two batch pages share: the result list (a row for every camera of the run, found again
// by its position in the run), the progress bar, OK and Cancel, and the worker that sends the
// page's command to each camera. A page is idle (OK enabled) or running (OK disabled, Cancel
// enabled, progress shown).

#include "devadmin/BatchWorker.h"
#include "platform/WindowMessages.h"

#include <QWidget>

#include <functional>
#include <vector>

class CDeviceBase;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TDlgBatchPage : public QWidget, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int IDC_LIST = 16134;
  static constexpr int IDC_PROGRESS = 16366;
  // The columns of the result list.
  enum Column { kColName, kColHost, kColState, kColDetail };

  ~TDlgBatchPage() override;

  // Fills a run list with the cameras ticked in the container's tree.
  using Collector = std::function<void(std::vector<CDeviceBase*>&)>;
  void SetCollector(Collector collect) { m_collect = std::move(collect); }

  // OK: a run over the ticked cameras. Cancel: stops a run and waits for the request in flight.
  void OnOK();
  void OnCancel();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  QTreeWidget* ResultList() const { return m_list; }
  QProgressBar* Progress() const { return m_progress; }
  bool IsRunning() const { return m_worker.IsRunning(); }

protected:
  explicit TDlgBatchPage(QWidget* parent);
  // The page's own controls go above the list, into this widget.
  QWidget* Controls() const { return m_controls; }

  virtual CBatchWorker::Command MakeCommand() = 0;
  virtual CBatchWorker::StopCheck StopCheck() const = 0;
  virtual QString SuccessText() const = 0;
  virtual QString FailureText() const = 0;

  // Stops the run before the derived page's members go.
  void StopRun();

private:
  void OnDeviceDone(int position, int result);
  void OnRunDone();
  void SetRunning(bool running);

  Collector m_collect;
  std::vector<CDeviceBase*> m_devices;
  QWidget* m_controls = nullptr;
  QTreeWidget* m_list = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  CBatchWorker m_worker;
};
