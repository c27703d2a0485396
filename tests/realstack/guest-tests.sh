#!/bin/sh
# Runs inside the guest, in the host's root: loads the HID modules and runs every
# real-stack test program of the build folder, each with a fresh HOME. Exits non-zero
# when any of them fails.
out=$1
build=$(cat "$out/build-dir")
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
  if HOME=$home "$test" > "$out/$name.log" 2>&1; then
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
