#!/bin/sh
# The guest's first process: mounts the host's root read-only with a writable tmpfs on
# top, shares the output folder writable, runs the script named on the kernel command
# line in that root and powers off. The script's exit code goes to <out>/status.
# The guest's pace (pace.sh) goes to <out>/pace and to the script as
# QUORVIN_REALSTACK_PACE.
export PATH=/bin:/sbin
mount -t proc proc /proc
# The kernel's start up to here is the first measure of the guest's pace.
read -r booted _ < /proc/uptime
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

arg() { tr ' ' '\n' < /proc/cmdline | sed -n "s/^$1=//p"; }
script=$(arg rs.script)
out=$(arg rs.out)
kver=$(arg rs.kver)
modules=$(arg rs.modules)

fail() { echo "realstack-guest: $*"; poweroff -f; }

for module in $(cat /modules/order); do
  insmod "/modules/$module" 2>/dev/null
done

mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot /lower ||
  fail "cannot mount the host root"
mount -t tmpfs tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work /newroot ||
  fail "cannot mount the overlay"
mount -t proc proc /newroot/proc
mount -t sysfs sysfs /newroot/sys
mount -t devtmpfs devtmpfs /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm /newroot/run "/newroot/lib/modules/$kver"
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs tmpfs /newroot/dev/shm
mount -t tmpfs tmpfs /newroot/run
mount -o bind "/newroot$modules" "/newroot/lib/modules/$kver" || fail "cannot bind the modules"
mkdir -p "/newroot$out"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out "/newroot$out" ||
  fail "cannot mount the output share"

# pace.sh lies beside the script, in the host's root; how it measured starts the log.
pace=$(sh "/newroot${script%/*}/pace.sh" guest "$booted" 2> "/newroot$out/guest.log")
echo "$pace" > "/newroot$out/pace"

QUORVIN_REALSTACK_PACE=$pace chroot /newroot /bin/sh -c "cd /tmp && exec /bin/sh '$script' '$out'" \
  >> "/newroot$out/guest.log" 2>&1
echo $? > "/newroot$out/status"
sync
umount "/newroot$out"
poweroff -f
