#pragma once
// The login check of the wizard's search page: after a search, the default login of each listed
// device is tried on a worker, and the outcome (a language text id) is handed to the sink on that
// worker. Checks run one after the other per row; a later check may start while one runs.
// Stop (also the destructor) asks every running check to end after its current probe and joins
// it; the sink is not called after Stop returned.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <vector>

class CWizardLoginCheck {
public:
  // What the check needs of one row, read on the user-interface thread.
  struct Row {
    std::uint64_t key = 0; // the row's identity for the sink, never reused by a later row
    QString kind;
    QString host;
    int port = 0;
    QString serviceAddress; // ONVIF rows
  };
  using Sink = std::function<void(std::uint64_t key, int textId)>;
  // The login of one row: true when it succeeded, the library's code in *error.
  using Probe = std::function<bool(const Row& row, int* error)>;

  // Without a probe, each row's kind rule runs against the device.
  explicit CWizardLoginCheck(Sink sink, Probe probe = {})
      : sink_(std::move(sink)), probe_(std::move(probe)) {}
  ~CWizardLoginCheck() { Stop(); }
  CWizardLoginCheck(const CWizardLoginCheck&) = delete;
  CWizardLoginCheck& operator=(const CWizardLoginCheck&) = delete;

  // The kind rule of the row against the device.
  static bool DeviceLogin(const Row& row, int* error);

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
  Probe probe_;
  std::atomic<bool> stop_{false};
  std::list<std::unique_ptr<Check>> checks_; // the user-interface thread's
};
