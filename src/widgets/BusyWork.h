#pragma once
// Runs a blocking network step (login probes, the platform look-up) on a worker thread while the
// user-interface thread keeps painting behind a busy note, and takes no user input. The answer,
// or nothing when the deadline passed first; a late worker finishes on its own and its answer is
// dropped.

#include "platform/Thread.h"

#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

inline constexpr int kNetworkStepDeadlineMs = 30000;

// Shows the busy note over parent and turns the event loop until done() or the deadline.
bool WaitWithBusyNote(QWidget* parent, int deadlineMs, const std::function<bool()>& done);

template <class T>
std::optional<T> RunWithBusyNote(QWidget* parent, int deadlineMs, std::function<T()> work) {
  struct STATE {
    std::mutex mutex;
    std::optional<T> answer;
  };
  auto state = std::make_shared<STATE>();
  StartProgramThread("network step", [state, work = std::move(work)] {
    T answer = work();
    std::lock_guard lock(state->mutex);
    state->answer = std::move(answer);
  }).detach();
  WaitWithBusyNote(parent, deadlineMs, [&state] {
    std::lock_guard lock(state->mutex);
    return state->answer.has_value();
  });
  std::lock_guard lock(state->mutex);
  return state->answer;
}
