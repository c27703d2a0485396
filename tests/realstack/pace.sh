#!/bin/sh
# How many times slower than a quiet machine this machine runs now, in hundredths
# (100: as fast as a quiet one, 250: two and a half times slower), between 100 and the
# ceiling below. The real-stack runs scale every bound of theirs by it.
# Usage: pace.sh guest [<seconds from the kernel's start to the guest's init>] | host
#   guest: times a fixed shell loop and compares it, and the boot time when given, with
#          the times they take in the guest, under TCG, on a quiet 2-core machine; the
#          slower of the two counts;
#   host:  times a fixed shell loop against the processor time it got: on a busy
#          machine it waits for a processor for the rest.
# Runs under busybox sh (the guest's initramfs and its host root) and under bash.
mode=${1:?usage: pace.sh guest|host}

# The ceiling: a bound never grows past this many hundredths of its quiet value, so a
# hung run still ends.
ceiling=500
# The guest's loop and the centiseconds it takes in a quiet TCG guest, and the
# centiseconds from the kernel's start to the init there.
guest_loop=50000
guest_quiet=55
boot_quiet=200
host_loop=100000

# Seconds as /proc/uptime gives them, in centiseconds ("123.45" gives 12345).
centiseconds() {
  fraction=${1#*.}
  echo $(( ${1%.*} * 100 + ${fraction#0} ))
}

now() {
  read -r up _ < /proc/uptime
  centiseconds "$up"
}

# The processor time of this shell (user and system, in the kernel's 1/100 s ticks).
cpu() {
  set -- $(cat /proc/$$/stat)
  echo $(( ${14} + ${15} ))
}

[ "$mode" = guest ] && loop=$guest_loop || loop=$host_loop
start=$(now)
start_cpu=$(cpu)
i=0
while [ "$i" -lt "$loop" ]; do
  i=$((i + 1))
done
wall=$(( $(now) - start ))
used=$(( $(cpu) - start_cpu ))
[ "$used" -gt 0 ] || used=1

if [ "$mode" = guest ]; then
  pace=$(( wall * 100 / guest_quiet ))
  echo "pace: the guest's loop took $wall cs (quiet: $guest_quiet)" >&2
  if [ -n "${2:-}" ]; then
    boot=$(centiseconds "$2")
    [ $(( boot * 100 / boot_quiet )) -le "$pace" ] || pace=$(( boot * 100 / boot_quiet ))
    echo "pace: the guest's boot took $boot cs (quiet: $boot_quiet)" >&2
  fi
else
  pace=$(( wall * 100 / used ))
  echo "pace: the host's loop took $wall cs for $used cs of processor time" >&2
fi
[ "$pace" -ge 100 ] || pace=100
[ "$pace" -le "$ceiling" ] || pace=$ceiling
echo "$pace"
