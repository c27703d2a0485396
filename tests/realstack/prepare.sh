#!/usr/bin/env bash
# Fetches Debian's current kernel package (unpacked, never installed) and builds a small
# busybox initramfs that mounts the host's root read-only over virtio-9p, so the guest
# runs the host's libraries and the freshly built programs at their own paths.
# Usage: prepare.sh <cache-dir>. Prints nothing on a warm cache except the kernel path.
set -euo pipefail
cache=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$cache"

if [ ! -f "$cache/kernel.ready" ]; then
  target=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1)
  [ -n "$target" ] || { echo "prepare: cannot find Debian's linux-image-amd64 target" >&2; exit 1; }
  rm -rf "$cache/deb" "$cache/root"
  mkdir -p "$cache/deb" "$cache/root"
  (cd "$cache/deb" && apt-get download "$target" >/dev/null 2>&1) ||
    { echo "prepare: apt-get download $target failed" >&2; exit 1; }
  dpkg-deb -x "$cache"/deb/*.deb "$cache/root"
  kver=$(ls "$cache/root/lib/modules" | head -1)
  depmod -b "$cache/root" "$kver"
  echo "$kver" > "$cache/kernel.ready"
  rm -rf "$cache/deb"
fi
kver=$(cat "$cache/kernel.ready")

if [ ! -f "$cache/initramfs.cpio.gz" ] || [ "$here/guest-init.sh" -nt "$cache/initramfs.cpio.gz" ]; then
  staging="$cache/initramfs"
  rm -rf "$staging"
  mkdir -p "$staging"/{bin,sbin,proc,sys,dev,lower,rw,newroot,modules}
  cp /bin/busybox "$staging/bin/busybox"
  for tool in sh mount umount mkdir insmod poweroff chroot cat sleep echo ls grep sed tr; do
    ln -s busybox "$staging/bin/$tool"
  done
  # The kernel asks /sbin/modprobe of this root to load modules; the guest init
  # forwards it into the chroot, where the host's kmod reads the unpacked tree.
  cp "$here/guest-modprobe.sh" "$staging/sbin/modprobe"
  chmod +x "$staging/sbin/modprobe"
  # The modules the initramfs needs, with their dependencies, in load order and
  # decompressed so that busybox's insmod takes them.
  : > "$staging/modules/order"
  for module in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -d "$cache/root" -S "$kver" --show-depends "$module" | while read -r kind file _; do
      [ "$kind" = insmod ] || continue
      name=$(basename "$file"); name=${name%.xz}; name=${name%.zst}
      [ -f "$staging/modules/$name" ] && continue
      case "$file" in
        *.xz) xz -dc "$file" > "$staging/modules/$name" ;;
        *.zst) zstd -dcq "$file" > "$staging/modules/$name" ;;
        *) cp "$file" "$staging/modules/$name" ;;
      esac
      echo "$name" >> "$staging/modules/order"
    done
  done
  cp "$here/guest-init.sh" "$staging/init"
  chmod +x "$staging/init"
  (cd "$staging" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) > "$cache/initramfs.cpio.gz.new"
  mv "$cache/initramfs.cpio.gz.new" "$cache/initramfs.cpio.gz"
fi
echo "$cache/root/boot/vmlinuz-$kver"
