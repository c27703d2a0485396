#!/usr/bin/env bash
# Boots one qemu guest that runs the real-stack test programs of a build folder through
# the guest's kernel HID stack, and brings back their exit code and logs.
# Usage: run.sh <build-dir> [--kvm]
# QUORVIN_REALSTACK_KVM=1 does the same as --kvm (machines with real VT-x/AMD-V).
# QUORVIN_REALSTACK_TIMEOUT bounds the whole boot in seconds (default 600).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: run.sh <build-dir> [--kvm]}")
kvm=${QUORVIN_REALSTACK_KVM:-0}
[ "${2:-}" = "--kvm" ] && kvm=1
limit=${QUORVIN_REALSTACK_TIMEOUT:-600}

cache="$build/realstack/cache"
out="$build/realstack/out"
kernel=$(bash "$here/prepare.sh" "$cache") || { echo "realstack: FAILED to prepare the guest"; exit 1; }
kver=$(cat "$cache/kernel.ready")
qemu=$(command -v qemu-system-x86_64) || { echo "realstack: FAILED: qemu-system-x86_64 is not installed"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
if [ "$kvm" = 1 ]; then
  accel=(-accel kvm -cpu host)
else
  accel=(-accel tcg,thread=multi -cpu max)
fi
cmdline="console=ttyS0 panic=-1 quiet rs.script=$here/guest-tests.sh rs.out=$out rs.kver=$kver"
cmdline+=" rs.modules=$cache/root/lib/modules/$kver"

started=$(date +%s)
export QUORVIN_REALSTACK_BUILD="$build"
echo "$build" > "$out/build-dir"
timeout --kill-after=10 "$limit" "$qemu" "${accel[@]}" -m 1536 -smp 2 -nodefaults -no-reboot \
  -display none -monitor none -serial "file:$out/console.log" \
  -kernel "$kernel" -initrd "$cache/initramfs.cpio.gz" -append "$cmdline" \
  -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
  -fsdev "local,id=out,path=$out,security_model=none" \
  -device virtio-9p-pci,fsdev=out,mount_tag=out > "$out/qemu.log" 2>&1
qemu_rc=$?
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
