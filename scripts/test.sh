#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the format check, the
# normal build, the AddressSanitizer/UndefinedBehaviorSanitizer build, and the
# ThreadSanitizer build of the tests that run code on several threads.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/format-check.sh
python3 scripts/check-translations.py

jobs=$(nproc)
# The CPU time a container may use can be far below the processors it sees; the
# tests, which run the application's timers against simulated cyclers, then run at
# most four to a processor the quota gives.
quota_cpus() {
  local quota period
  if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max
  elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  case ${quota:-max} in max | -1) return 1 ;; esac
  echo $(((quota + period - 1) / period))
}
test_jobs=$jobs
if cpus=$(quota_cpus) && [ $((cpus * 4)) -lt "$test_jobs" ]; then
  test_jobs=$((cpus * 4))
fi
echo "building with $jobs jobs, testing with $test_jobs"
# Line tables are all the debug information the tests need (the sanitizers' stacks
# and the crash report name files, lines and functions from them); fuller debug
# information costs a fifth more compile time on every source.
release_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" --timeout 300 ||
    { print_failures "$dir"; return 1; }
}

# The failed checks of a suite again, at the end of the output, where a reader of a
# long CI log looks first.
print_failures() {
  local log=$1/Testing/Temporary/LastTest.log
  echo "== failed checks in $1 =="
  grep -E -A3 '^(FAIL!|QFATAL|Received a fatal error)' "$log" | tail -n 80 || true
}

# The default generator too: its custom commands (generated sources) need their
# output folders made beforehand, which Ninja does by itself.
echo "== Unix Makefiles generator =="
cmake -S . -B build-make -G "Unix Makefiles" -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF
cmake --build build-make -j "$jobs" --target quorvin_proto

echo "== normal build =="
run_suite build "${release_flags[@]}"

# The USB transport through the kernel's real HID stack (uhid, hidraw, hidapi), in a
# qemu guest that runs the test programs of the normal build.
echo "== real HID stack in a qemu guest =="
bash tests/realstack/run.sh build

echo "== sanitizer build =="
# Leaks are checked; the suppressions list only allocations Qt itself keeps until
# exit. They are matched against full allocation stacks, which Debian's Qt
# (built without frame pointers) gives only with the slow unwinder.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DQUORVIN_SANITIZE=ON -DQUORVIN_BUILD_BENCH=OFF
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# Only the tests labelled "threaded" are built and run here; each fails on a
# report that has our code on either side (tests/support/run-tsan-checked.sh).
echo "== ThreadSanitizer build of the threaded tests =="
cmake -S . -B build-tsan -G Ninja "${release_flags[@]}" -DQUORVIN_TSAN=ON \
    -DQUORVIN_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target threaded_tests
ctest --test-dir build-tsan -L threaded --output-on-failure -j "$test_jobs" --timeout 600 ||
  { print_failures build-tsan; exit 1; }
