#!/usr/bin/env bash
# Boots one qemu guest that runs the real-stack test programs of a build folder through
# the guest's kernel HID stack, and brings back their exit code and logs.
# Usage: run.sh <build-dir> [--kvm]
# QUORVIN_REALSTACK_KVM=1 does the same as --kvm (machines with real VT-x/AMD-V).
# QUORVIN_REALSTACK_TIMEOUT bounds the whole boot in seconds on a quiet machine (default
# 600); QUORVIN_REALSTACK_BOOT_TIMEOUT bounds the start of the guest's script (default
# 240). Both are scaled by the pace (pace.sh: how many times slower than a quiet machine
# things run, at most 5): the host's, measured here, and once the guest has measured
# its own, the slower of the two.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: run.sh <build-dir> [--kvm]}")
kvm=${QUORVIN_REALSTACK_KVM:-0}
[ "${2:-}" = "--kvm" ] && kvm=1
limit=${QUORVIN_REALSTACK_TIMEOUT:-600}
boot_limit=${QUORVIN_REALSTACK_BOOT_TIMEOUT:-240}

cache="$build/realstack/cache"
out="$build/realstack/out"
kernel=$(bash "$here/prepare.sh" "$cache") || { echo "realstack: FAILED to prepare the guest"; exit 1; }
kver=$(cat "$cache/kernel.ready")
qemu=$(command -v qemu-system-x86_64) || { echo "realstack: FAILED: qemu-system-x86_64 is not installed"; exit 1; }

if [ "$kvm" = 1 ]; then
  accel=(-accel kvm -cpu host)
else
  accel=(-accel tcg,thread=multi -cpu max)
fi
cmdline="console=ttyS0 panic=-1 quiet rs.script=$here/guest-tests.sh rs.out=$out rs.kver=$kver"
cmdline+=" rs.modules=$cache/root/lib/modules/$kver"

started=$(date +%s)
export QUORVIN_REALSTACK_BUILD="$build"
host_pace=$(bash "$here/pace.sh" host)
boot_bound=$((boot_limit * host_pace / 100))
echo "realstack: host pace $host_pace/100; the guest's script is awaited for $boot_bound s"

# The bound of a boot in seconds: the quiet machine's, scaled by the slower of the
# host's pace and the one that the guest wrote (at its start and before each test).
run_bound() {
  local pace=$host_pace guest
  guest=$(cat "$out/pace" 2>/dev/null)
  [ -n "$guest" ] && [ "$guest" -gt "$pace" ] && pace=$guest
  echo $((limit * pace / 100))
}

# Ends qemu: asked first, then forced; its logs stay in $out.
stop_qemu() {
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 10); do
    kill -0 "$1" 2>/dev/null || break
    sleep 1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1"
}

# One boot. Under TCG on a loaded machine a boot now and then hangs before the guest
# reaches its script (empty console); such a boot is stopped after $boot_bound s so
# that it can be tried once more (200). A guest that reached its script is never
# retried; one that runs past run_bound is stopped (124).
boot() {
  rm -rf "$out"
  mkdir -p "$out"
  echo "$build" > "$out/build-dir"
  "$qemu" "${accel[@]}" -m 1536 -smp 2 -nodefaults -no-reboot \
    -display none -monitor none -serial "file:$out/console.log" \
    -kernel "$kernel" -initrd "$cache/initramfs.cpio.gz" -append "$cmdline" \
    -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    -fsdev "local,id=out,path=$out,security_model=none" \
    -device virtio-9p-pci,fsdev=out,mount_tag=out > "$out/qemu.log" 2>&1 &
  local pid=$! since waited
  since=$(date +%s)
  # Polled each second: qemu's end, the guest's script, the bound (which grows when
  # the guest reports a slower pace).
  while kill -0 "$pid" 2>/dev/null; do
    waited=$(( $(date +%s) - since ))
    if [ ! -e "$out/guest.log" ] && [ "$waited" -ge "$boot_bound" ]; then
      stop_qemu "$pid"
      return 200
    fi
    if [ "$waited" -ge "$(run_bound)" ]; then
      stop_qemu "$pid"
      return 124
    fi
    sleep 1
  done
  wait "$pid"
}

boot
qemu_rc=$?
if [ "$qemu_rc" = 200 ]; then
  echo "realstack: the guest did not reach its test script within $boot_bound s (console:"
  tail -5 "$out/console.log"
  echo "); booting once more"
  boot
  qemu_rc=$?
fi
if [ "$qemu_rc" = 200 ]; then
  echo "realstack: FAILED: the guest did not reach its test script within $boot_bound s, twice; console:"
  tail -30 "$out/console.log"
  exit 1
fi
echo "realstack: guest ran $(( $(date +%s) - started )) s (guest pace $(cat "$out/pace" 2>/dev/null || echo unknown)/100)"

if [ -f "$out/guest.log" ]; then
  cat "$out/guest.log"
fi
if [ "$qemu_rc" = 124 ]; then
  # The program that was running when the guest was stopped never had its log shown.
  running=$(sed -n 's/^== //p' "$out/guest.log" 2>/dev/null | tail -1)
  if [ -n "$running" ] && [ -f "$out/$running.log" ]; then
    echo "realstack: $running was running; its log ends with:"
    tail -60 "$out/$running.log"
  fi
  echo "realstack: FAILED: the guest did not power off within $(run_bound) s; console:"
  tail -30 "$out/console.log"
  exit 1
fi
if [ "$qemu_rc" != 0 ]; then
  echo "realstack: FAILED: qemu could not start (exit code $qemu_rc):"
  cat "$out/qemu.log"
  exit 1
fi
if [ ! -f "$out/status" ]; then
  echo "realstack: FAILED: the guest reported no result; console:"
  tail -30 "$out/console.log"
  exit 1
fi
status=$(cat "$out/status")
if [ "$status" != 0 ]; then
  echo "realstack: FAILED: the guest tests exited with $status"
  exit 1
fi
echo "realstack: passed"
