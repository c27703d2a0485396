#!/bin/sh
# Module requests of the guest kernel land here, in the initramfs root; they are
# carried into the host's root, where kmod and the unpacked module tree live.
exec /bin/chroot /newroot /sbin/modprobe "$@"
