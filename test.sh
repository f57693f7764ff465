#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh            in this order: the release build of the program, the soak tests and the
#                        benchmarks; a short run of each benchmark; the soak tests shortened; the
#                        whole suite under the address and undefined-behaviour sanitizers; the
#                        concurrency tests under the thread sanitizer; each fuzz target for a few
#                        seconds. The sanitizer and fuzz builds run at the lowest priority behind
#                        the stages before them: the asan build from the start, the tsan and then
#                        the fuzz build from the start of the address-sanitizer suite.
#   ./test.sh --quick    the release build's tests only (without the soak tests)
#   ./test.sh --all      the release build's whole suite in place of its first stage, then the rest
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
mode=${1:-}

# build_behind PRESET TARGET [PRESET TARGET]...: configures each PRESET and builds its TARGET, one
# after another, at the lowest priority in the background; wait_build PRESET waits for that build
# and stops the run with its log when it failed. They run in a session of their own, so that a run
# stopped early takes its compilers with it.
declare -A builds
build_behind() {
  local i
  for ((i = 1; i <= $#; i += 2)); do
    cmake --preset "${!i}" >/dev/null
    rm -f "build/${!i}-build.status"
  done
  # A session of its own is a scheduling group of its own, which the kernel shares the CPU with
  # alike whatever its processes' nice: the group itself is given the lowest priority.
  setsid nice -n 19 bash -c '
    echo 19 >/proc/self/autogroup 2>/dev/null || true
    jobs=$1; shift
    while [ $# -gt 0 ]; do
      status=0
      cmake --build --preset "$1" -j "$jobs" --target "$2" >"build/$1-build.log" 2>&1 || status=$?
      echo "$status" >"build/$1-build.status"
      shift 2
    done' build-behind "$jobs" "$@" &
  for ((i = 1; i <= $#; i += 2)); do builds[${!i}]=$!; done
}
stop_builds() {
  local pid
  for pid in "${builds[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap stop_builds EXIT
wait_build() {
  echo "-- waiting for the $1 build (at ${SECONDS} s)"
  while [ ! -e "build/$1-build.status" ] && kill -0 "${builds[$1]}" 2>/dev/null; do sleep 2; done
  if [ "$(cat "build/$1-build.status" 2>/dev/null)" != 0 ]; then
    echo "== the $1 build failed"; grep -B2 -A20 -m5 "error\|FAILED" "build/$1-build.log" || tail -50 "build/$1-build.log"
    exit 1
  fi
  echo "-- the $1 build is done (at ${SECONDS} s)"
}

cmake --preset default >/dev/null
# From the start, so that it takes every moment the release build and the tests after it leave idle.
[ "$mode" = "--quick" ] || build_behind asan vz_suite_tests
if [ "$mode" = "--quick" ] || [ "$mode" = "--all" ]; then
  echo "== release build and its tests (at ${SECONDS} s)"
  cmake --build --preset default -j "$jobs"
  ctest --preset default -j "$jobs" --timeout 300 -LE soak
  [ "$mode" = "--quick" ] && exit 0
else
  # The program as ./run.sh builds it (its warnings are errors too) and the soak programs; the
  # suite itself runs under the sanitizers below, which find more for the same tests.
  echo "== release build of the program, the soak tests and the benchmarks (at ${SECONDS} s)"
  cmake --build --preset default -j "$jobs" --target vornzud vz_soak_tests vz_benchmarks
fi

echo "== benchmarks, a short run of each (at ${SECONDS} s)"
# A few seconds each at a lighter load, one after another (each keeps to the CPUs it is given):
# they must run, measure and get the load they ask for; their figures are not judged here.
cmake --build --preset default -j "$jobs" --target vz_benchmarks
failed=0
for bench in build/default/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "-- $(basename "$bench")"
  log="build/default/bench/$(basename "$bench").log"
  if ! VZ_BENCH_SHORT=1 timeout 600 "$bench" >"$log" 2>&1; then
    echo "== $(basename "$bench") failed"; tail -50 "$log"; failed=1
  fi
done
[ "$failed" = 0 ] || exit 1

# They wait on devices and clocks more than they compute, so they run side by side.
echo "== soak tests, shortened (VZ_SOAK_SECONDS to change) (at ${SECONDS} s)"
VZ_SOAK_SECONDS=${VZ_SOAK_SECONDS:-15} ctest --preset default -L soak -j "$jobs" --timeout 600

echo "== the whole suite under the address and undefined-behaviour sanitizers (at ${SECONDS} s)"
wait_build asan
build_behind tsan vz_concurrency_tests fuzz vz_fuzzers
# The program handles crash signals itself (its crash report), and its tests crash on purpose: the
# sanitizer leaves those signals to it. Leaks are not judged: the program ends without freeing
# what lives as long as it does.
# The soak programs are not built here; their tests are left out with them. The options are the
# suite's only: the fuzzers judge leaks and crashes themselves.
ASAN_OPTIONS="detect_leaks=0 handle_segv=0 handle_sigbus=0 handle_sigfpe=0 handle_sigill=0 handle_abort=0" \
  UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
  setarch "$(uname -m)" -R ctest --preset asan -j "$jobs" --timeout 600

echo "== concurrency tests under the thread sanitizer (at ${SECONDS} s)"
wait_build tsan
# ASLR on recent kernels breaks the sanitizer's memory layout; setarch turns it off for the run.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1"
setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs" --timeout 600

echo "== fuzz targets (at ${SECONDS} s)"
wait_build fuzz
seconds=${FUZZ_SECONDS:-10}
# One fuzzer a core: each runs single-threaded for its seconds, so running them side by side gives
# each the time it would have alone.
fuzz_one() {
  local fuzzer=$1 name
  name=$(basename "$fuzzer" | sed 's/^fuzz_//')
  # New inputs go to the build tree's corpus; the checked-in one only seeds it.
  local work="build/fuzz/corpus/$name"
  mkdir -p "$work"
  local args=(-max_total_time="$seconds" -max_len=65536 -artifact_prefix=build/fuzz/ "$work")
  # The simulated device runs threads of its own, which the leak checker cannot stop reliably.
  case "$name" in devsim_device) args=(-detect_leaks=0 "${args[@]}") ;; esac
  [ -d "tests/fuzz/corpus/$name" ] && args+=("tests/fuzz/corpus/$name")
  echo "-- fuzz_$name (${seconds}s)"
  "$fuzzer" "${args[@]}" 2>"build/fuzz/fuzz_$name.log" || touch "build/fuzz/fuzz_$name.failed"
}
rm -f build/fuzz/fuzz_*.failed
for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$fuzzer" &
done
wait
failed=0
for mark in build/fuzz/fuzz_*.failed; do
  [ -e "$mark" ] || continue
  echo "== ${mark%.failed} failed"; tail -50 "${mark%.failed}.log"; failed=1
done
[ "$failed" = 0 ] || exit 1
echo "all tests passed (at ${SECONDS} s)"
