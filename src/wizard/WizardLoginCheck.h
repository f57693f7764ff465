#pragma once
// The login check of the wizard's search page: after a search, the default login of each listed
// device is tried on a worker, and the outcome (a language text id) is handed to the sink on that
// worker. Checks run one after the other per row; a later check may start while one runs.
// Stop (also the destructor) asks every running check to end after its current probe and joins
// it; the sink is not called after Stop returned.

#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <vector>

class CWizardLoginCheck {
public:
  // What the check needs of one row, read on the user-interface thread.
  struct Row {
    const void* key = nullptr; // the row's identity for the sink
    QString kind;
    QString host;
    int port = 0;
    QString serviceAddress; // ONVIF rows
  };
  using Sink = std::function<void(const void* key, int textId)>;

  explicit CWizardLoginCheck(Sink sink) : sink_(std::move(sink)) {}
  ~CWizardLoginCheck() { Stop(); }
  CWizardLoginCheck(const CWizardLoginCheck&) = delete;
  CWizardLoginCheck& operator=(const CWizardLoginCheck&) = delete;

  void Start(std::vector<Row> rows);
  void Stop();
  // Checks still running.
  int Running();

private:
  struct Check {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void Reap(bool all);

  Sink sink_;
  std::atomic<bool> stop_{false};
  std::list<std::unique_ptr<Check>> checks_; // the user-interface thread's
};
