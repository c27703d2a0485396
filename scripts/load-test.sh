#!/usr/bin/env bash
# Runs the tests of a build several times in a row beside one busy loop per processor,
# to find tests that depend on the machine's speed. A developer's tool; CI does not
# call it. A ThreadSanitizer build (build-tsan) runs its threaded tests.
#   scripts/load-test.sh [-r rounds] [-j jobs] [-2] [build dir] [ctest arguments...]
# -2 keeps the tests and the busy loops on the first two processors.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [-r rounds] [-j jobs] [-2] [build dir] [ctest arguments...]" >&2
  exit 2
}
rounds=5
jobs=$(nproc)
loops=$jobs
pin=()
while getopts "r:j:2" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    2) pin=(taskset -c "0,1") loops=2 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
dir=${1:-build}
[ $# -gt 0 ] && shift
[ -f "$dir/CTestTestfile.cmake" ] || { echo "$dir holds no tests" >&2; usage; }
limits=(--timeout 300)
if grep -q '^QUORVIN_TSAN:BOOL=ON' "$dir/CMakeCache.txt"; then
  limits=(-L threaded --timeout 600)
fi

busy=()
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$loops"); do
  "${pin[@]}" sh -c 'while :; do :; done' &
  busy+=($!)
done

mkdir -p "$dir/Testing"
failed=0
for round in $(seq "$rounds"); do
  log=$dir/Testing/load-test-$round.log
  start=$SECONDS
  if "${pin[@]}" ctest --test-dir "$dir" -j "$jobs" "${limits[@]}" --output-on-failure "$@" \
      >"$log" 2>&1; then
    result=pass
  else
    result=FAIL
    failed=$((failed + 1))
  fi
  echo "round $round of $rounds: $result in $((SECONDS - start)) s (log $log)"
  [ $result = pass ] || sed -n '/tests FAILED:/,$p' "$log"
done
echo "$failed of $rounds rounds failed"
[ "$failed" -eq 0 ]
