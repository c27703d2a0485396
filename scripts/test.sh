#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the format check, the
# normal build, the AddressSanitizer/UndefinedBehaviorSanitizer build, and the
# ThreadSanitizer build of the tests that run code on several threads.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/format-check.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

echo "== normal build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build =="
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVIN_SANITIZE=ON
unset ASAN_OPTIONS UBSAN_OPTIONS

# Only the tests labelled "threaded" are built and run here; each fails on a
# report that has our code on either side (tests/support/run-tsan-checked.sh).
echo "== ThreadSanitizer build of the threaded tests =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIN_TSAN=ON \
    -DQUORVIN_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target threaded_tests
ctest --test-dir build-tsan -L threaded --output-on-failure -j "$jobs" --timeout 600
