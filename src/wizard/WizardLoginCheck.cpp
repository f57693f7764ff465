/*
 * Runs a list of logins on a worker thread and passes a text id for each row to the sink. Start
 * adds a check, the worker sets done as its last act, and Reap joins finished checks, or all of
 * them for Stop.
 */
#include "wizard/WizardLoginCheck.h"

#include "platform/Thread.h"
#include "wizard/WizardLoginProbes.h"

bool CWizardLoginCheck::DeviceLogin(const Row& row, int* error) {
  return RunLoginRule(LoginRuleForKind(row.kind), row.host, row.port, row.serviceAddress, error) !=
         FALSE;
}

void CWizardLoginCheck::Start(std::vector<Row> rows) {
  Reap(false);
  stop_ = false;
  auto check = std::make_unique<Check>();
  Check* c = check.get();
  c->thread = StartProgramThread("wizard-login", [this, c, rows = std::move(rows)] {
    for (const Row& row : rows) {
      if (stop_)
        break;
      int error = 0;
      const bool ok = probe_ ? probe_(row, &error) : DeviceLogin(row, &error);
      // Asked again after the probe, which may have blocked for long, so that a result obtained
      // after a stop is dropped.
      if (stop_)
        break;
      sink_(row.key, LoginOutcomeTextId(ok, error));
    }
    c->done = true;
  });
  checks_.push_back(std::move(check));
}

void CWizardLoginCheck::Stop() {
  stop_ = true;
  Reap(true);
}

int CWizardLoginCheck::Running() {
  Reap(false);
  return int(checks_.size());
}

void CWizardLoginCheck::Reap(bool all) {
  for (auto it = checks_.begin(); it != checks_.end();) {
    if (all || (*it)->done) {
      (*it)->thread.join();
      it = checks_.erase(it);
    } else {
      ++it;
    }
  }
}
