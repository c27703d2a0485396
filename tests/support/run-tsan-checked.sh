#!/bin/sh
# Runs a test of the ThreadSanitizer build: run-tsan-checked.sh <preload library> <test> [args]
# The library that makes Qt's locks and queued calls visible to the sanitizer is
# preloaded into the test (and, through the environment, into the processes it
# starts). Debian's Qt, GLib and C library are not instrumented, so a report
# whose accesses are all made inside them says nothing about our code. The run
# fails when a report has our code on either side: an access whose innermost
# frame (after the sanitizer's own interceptor) was compiled into one of our
# executables, Qt's inline header code included (other reports: any frame).
preload=$1; shift
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-tsan.XXXXXX") || exit 1
TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 history_size=4 log_path=$reports/report ${TSAN_OPTIONS:-}" \
    LD_PRELOAD="$preload" "$@"
status=$?
ours=0
others=0
for file in "$reports"/report.*; do
    [ -e "$file" ] || continue
    cat "$file" >&2
    counts=$(awk '
        # "#N function file:line (module+0xoffset)": ours when the module is one
        # of our executables rather than a shared library.
        function ours(    module) {
            module = $NF
            sub(/^\(/, "", module)
            sub(/\+0x[0-9a-f]+\)$/, "", module)
            return module ~ /^[A-Za-z0-9_.+-]+$/ && module !~ /\.so/
        }
        /^WARNING: ThreadSanitizer:/ { report++; race = ($0 ~ /data race/); mine[report] = 0; section = ""; next }
        /^  [A-Z]/ { section = $0; frame = 0; next }
        /^    #[0-9]+ / {
            if (section == "") next
            frame++
            if (race) {
                # Accesses only; the innermost frame that is not the interceptor.
                if (section !~ /(read|write|Read|Write) of size/) next
                if (frame == 1 && $0 ~ /\(libtsan\.so/) { skip = 1; next }
                if (frame == 1 || (frame == 2 && skip)) {
                    if (ours()) mine[report] = 1
                    skip = 0
                }
            } else if (ours()) mine[report] = 1
        }
        END {
            n = 0
            for (r = 1; r <= report; r++) n += mine[r]
            print n, report - n
        }' "$file")
    ours=$((ours + ${counts% *}))
    others=$((others + ${counts#* }))
done
rm -rf "$reports"
if [ "$ours" -gt 0 ]; then
    echo "ThreadSanitizer: $ours report(s) with our code on one side (and $others in uninstrumented code only)" >&2
    exit 1
fi
[ "$others" -gt 0 ] && echo "ThreadSanitizer: $others report(s) in uninstrumented code only, not ours" >&2
exit $status
