#pragma once
// What every benchmark shares: the CPUs it was given and how it splits them between the client
// and the simulated devices, the check of the load it asked against the load delivered, and a
// main that fails when a benchmark stopped, measured nothing or got less load than it asked.
//
// VZ_BENCH_SHORT=1 asks for a short run (a few seconds, a lighter load): it shows that the
// benchmark runs and gets its load, not its figures.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

inline bool ShortRun() { return qEnvironmentVariableIntValue("VZ_BENCH_SHORT") > 0; }

// An environment value above 0, else the short run's or the full run's default.
inline int BenchSetting(const char* name, int full, int shortRun) {
  const int value = qEnvironmentVariableIntValue(name);
  return value > 0 ? value : ShortRun() ? shortRun : full;
}

// The CPUs this process was given (taskset, a container), as they were before any pinning.
inline const std::vector<int>& GivenCpus() {
  static const std::vector<int> given = [] {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
          cpus.push_back(cpu);
    return cpus;
  }();
  return given;
}

inline cpu_set_t CpuSet(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus)
    CPU_SET(cpu, &set);
  return set;
}

// The client's CPUs and the devices' CPUs, both taken from the CPUs given: the client keeps to
// VZ_BENCH_CPUS of them (2, or 1 in a short run or when only two are given), the devices get the
// rest, at least one.
struct CpuSplit {
  std::vector<int> client;
  std::vector<int> devices;
  QString problem; // why the benchmark cannot run as asked; "" when it can

  static CpuSplit Make() {
    CpuSplit split;
    const std::vector<int>& given = GivenCpus();
    int clientCpus = BenchSetting("VZ_BENCH_CPUS", 2, 1);
    // A machine of two free cores runs every benchmark as shipped: one for each side.
    if (qEnvironmentVariableIntValue("VZ_BENCH_CPUS") <= 0 && given.size() == 2 && clientCpus > 1) {
      clientCpus = 1;
      std::printf("given 2 CPUs: the client keeps to 1, the simulated devices get 1\n");
    }
    if (ShortRun() && given.size() == 1) { // a short run judges no figure: they share it
      std::printf("given 1 CPU: the client and the simulated devices share it\n");
      split.client = split.devices = given;
      return split;
    }
    if (int(given.size()) < clientCpus + 1) {
      split.problem = QStringLiteral("needs %1 CPUs (%2 for the client, at least 1 for the "
                                     "simulated devices) but was given %3; give more CPUs "
                                     "(taskset) or set VZ_BENCH_CPUS")
                          .arg(clientCpus + 1)
                          .arg(clientCpus)
                          .arg(given.size());
      return split;
    }
    split.client.assign(given.begin(), given.begin() + clientCpus);
    split.devices.assign(given.begin() + clientCpus, given.end());
    return split;
  }

  // Holds the calling thread, and the threads it starts later, to the client's CPUs.
  bool PinClient(QString* error) const {
    const cpu_set_t set = CpuSet(client);
    if (sched_setaffinity(0, sizeof set, &set) == 0)
      return true;
    *error = QStringLiteral("the client could not be held to its CPUs: %1")
                 .arg(QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
};

// A helper program started by a benchmark: it dies with the benchmark, whatever ends it, and
// runs on cpus when they are given.
inline void BindChild(QProcess& process, const std::vector<int>& cpus = {}) {
  const pid_t parent = getpid();
  const cpu_set_t set = CpuSet(cpus);
  const bool pin = !cpus.empty();
  process.setChildProcessModifier([parent, set, pin] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) // the benchmark ended before the line above
      ::_exit(1);
    if (pin && sched_setaffinity(0, sizeof set, &set) != 0)
      ::_exit(1);
  });
}

namespace bench_detail {
inline std::mutex failuresMutex;
inline std::vector<std::string> failures;
} // namespace bench_detail

// A reason the run fails, printed at the end.
inline void FailRun(const std::string& why) {
  std::fprintf(stderr, "FAILED: %s\n", why.c_str());
  std::lock_guard lock(bench_detail::failuresMutex);
  bench_detail::failures.push_back(why);
}

// The load asked and the load delivered, as counters "<what>_asked" and "<what>_delivered" and a
// line on the error stream; the run fails when the delivered load falls short of the asked by
// more than a tenth.
inline bool CheckLoad(benchmark::State& state, const std::string& what, double asked,
                      double delivered) {
  state.counters[what + "_asked"] = asked;
  state.counters[what + "_delivered"] = delivered;
  std::fprintf(stderr, "load %s: asked %.0f, delivered %.0f (%.0f %%)\n", what.c_str(), asked,
               delivered, asked > 0 ? 100 * delivered / asked : 0.0);
  if (asked > 0 && delivered >= 0.9 * asked)
    return true;
  FailRun("load " + what + ": delivered " + std::to_string(std::int64_t(delivered)) + " of " +
          std::to_string(std::int64_t(asked)) + " asked");
  return false;
}

// The console report, which also keeps what failed: a benchmark that stopped with an error or ran
// no iteration.
class CheckingReporter : public benchmark::ConsoleReporter {
public:
  CheckingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        FailRun(run.benchmark_name() + ": " + run.error_message);
      else if (run.iterations == 0)
        FailRun(run.benchmark_name() + ": measured nothing");
      else
        ++measured;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int measured = 0;
};

// Runs the benchmarks the command line names; 0 only when each ran, measured and got its load.
inline int RunBenchmarks(int argc, char** argv) {
  GivenCpus(); // before anything pins a thread
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 2;
  CheckingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.measured == 0)
    FailRun("no benchmark measured anything");
  std::lock_guard lock(bench_detail::failuresMutex);
  if (bench_detail::failures.empty())
    return 0;
  std::fprintf(stderr, "%zu failure(s):\n", bench_detail::failures.size());
  for (const std::string& why : bench_detail::failures)
    std::fprintf(stderr, "  %s\n", why.c_str());
  return 1;
}
