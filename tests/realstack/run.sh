#!/usr/bin/env bash
# Boots one qemu guest that runs the real-stack test programs of a build folder through
# the guest's kernel HID stack, and brings back their exit code and logs.
# Usage: run.sh <build-dir> [--kvm]
# QUORVIN_REALSTACK_KVM=1 does the same as --kvm (machines with real VT-x/AMD-V).
# QUORVIN_REALSTACK_TIMEOUT bounds the whole boot in seconds (default 600);
# QUORVIN_REALSTACK_BOOT_TIMEOUT bounds the start of the guest's script (default 240).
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

# One boot. Under TCG on a loaded machine a boot now and then hangs before the guest
# reaches its script (empty console); such a boot is stopped after $boot_limit s so
# that it can be tried once more. A guest that reached its script is never retried.
boot() {
  rm -rf "$out"
  mkdir -p "$out"
  echo "$build" > "$out/build-dir"
  timeout --kill-after=10 "$limit" "$qemu" "${accel[@]}" -m 1536 -smp 2 -nodefaults -no-reboot \
    -display none -monitor none -serial "file:$out/console.log" \
    -kernel "$kernel" -initrd "$cache/initramfs.cpio.gz" -append "$cmdline" \
    -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    -fsdev "local,id=out,path=$out,security_model=none" \
    -device virtio-9p-pci,fsdev=out,mount_tag=out > "$out/qemu.log" 2>&1 &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ ! -e "$out/guest.log" ] && [ "$waited" -ge "$boot_limit" ]; then
      kill -TERM "$pid" 2>/dev/null
      wait "$pid"
      return 200
    fi
    sleep 1
    waited=$((waited + 1))
  done
  wait "$pid"
}

boot
qemu_rc=$?
if [ "$qemu_rc" = 200 ]; then
  echo "realstack: the guest did not reach its test script within $boot_limit s (console:"
  tail -5 "$out/console.log"
  echo "); booting once more"
  boot
  qemu_rc=$?
fi
if [ "$qemu_rc" = 200 ]; then
  echo "realstack: FAILED: the guest did not reach its test script within $boot_limit s, twice; console:"
  tail -30 "$out/console.log"
  exit 1
fi
echo "realstack: guest ran $(( $(date +%s) - started )) s"

if [ -f "$out/guest.log" ]; then
  cat "$out/guest.log"
fi
if [ "$qemu_rc" = 124 ] || [ "$qemu_rc" = 137 ]; then
  echo "realstack: FAILED: the guest did not power off within $limit s; console:"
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
