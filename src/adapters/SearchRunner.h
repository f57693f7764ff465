#pragma once
// A LAN search of a vendor SDK that runs on a thread of its own: it probes the search endpoint
// (DevsimDevice::Search) and hands every answer to a callback on that thread.
//
// Start ends a search that still runs (after its last callback) and begins the next. Stop waits
// for the last callback, except when a callback itself asks: the search then ends after it.

#include "adapters/DevsimSearch.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class SearchRunner {
public:
  using Sink = std::function<void(const devsim::SearchAnswer&)>;

  SearchRunner() = default;
  ~SearchRunner() { Stop(); }
  SearchRunner(const SearchRunner&) = delete;
  SearchRunner& operator=(const SearchRunner&) = delete;

  // Probes once and listens for windowMs; with repeatMs > 0 probes again every repeatMs until
  // Stop. False when called from the search's own callback (it cannot restart itself).
  bool Start(const devsim::SearchProbe& probe, int windowMs, int repeatMs, Sink sink);
  void Stop();

private:
  void Run(devsim::SearchProbe probe, int windowMs, int repeatMs, Sink sink);

  std::mutex mutex_; // Start and Stop, one at a time
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::thread::id> runner_{}; // the search thread while it runs
};

// The searches of one SDK call, one for each caller's user value: a caller that starts or stops
// its search leaves every other caller's search running.
class KeyedSearches {
public:
  // Starts (or starts over) the search of user.
  bool Start(const void* user, const devsim::SearchProbe& probe, int windowMs, int repeatMs,
             SearchRunner::Sink sink);
  // Stops the search of user; a null user stops every search.
  void Stop(const void* user);

private:
  std::mutex mutex_; // the map only; no search is started or stopped under it
  std::map<const void*, std::shared_ptr<SearchRunner>> runners_;
};
