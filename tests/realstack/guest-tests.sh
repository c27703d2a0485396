#!/bin/sh
# Runs inside the guest, in the host's root: loads the HID modules and runs every
# real-stack test program of the build folder, each with a fresh HOME. Exits non-zero
# when any of them fails. Each program gets the guest's pace (pace.sh) in
# QUORVIN_REALSTACK_PACE, the slower of the one measured at boot and one measured just
# before it starts, and scales its bounds by it; so does Qt Test's bound of a function.
out=$1
here=$(cd "$(dirname "$0")" && pwd)
build=$(cat "$out/build-dir")
boot_pace=${QUORVIN_REALSTACK_PACE:-100}
# Qt Test's own bound of one test function on a quiet machine, in milliseconds.
function_timeout=300000
export QT_QPA_PLATFORM=offscreen
# Where a test may leave files for the person who reads a failure (pictures).
export QUORVIN_REALSTACK_OUT="$out"
modprobe uhid || echo "guest: cannot load uhid"
modprobe hid-generic || echo "guest: cannot load hid-generic"
rc=0
for test in "$build"/bin/tst_realstack*; do
  [ -x "$test" ] || continue
  name=$(basename "$test")
  home=$(mktemp -d)
  echo "== $name"
  # The machine may be busier now than at boot (pace.sh says how it measured on the
  # log); the host scales its own bound by the pace file too.
  now=$(busybox sh "$here/pace.sh" guest)
  pace=$boot_pace
  [ "$now" -le "$pace" ] || pace=$now
  echo "$pace" > "$out/pace"
  echo "   pace $pace/100 (at boot $boot_pace, now $now)"
  if HOME=$home QUORVIN_REALSTACK_PACE=$pace \
    QTEST_FUNCTION_TIMEOUT=$((function_timeout * pace / 100)) \
    "$test" > "$out/$name.log" 2>&1; then
    echo "   passed"
  else
    echo "   FAILED ($?)"
    rc=1
  fi
  cat "$out/$name.log"
  rm -rf "$home"
done
[ -n "${name:-}" ] || { echo "guest: no real-stack test programs in $build/bin"; rc=1; }
exit $rc
