#!/bin/sh
# Runs a test of the ThreadSanitizer build: run-tsan-checked.sh <preload library> <test> [args]
# The library that makes Qt's locks and queued calls visible to the sanitizer is
# preloaded into the test (and, through the environment, into the processes it
# starts). Debian's Qt, GLib and C library are not instrumented, so a report
# whose accesses are all made inside them says nothing about our code. The run
# fails when a report has our code on either side: an access whose innermost
# frame (after the sanitizer's own interceptor) was compiled into one of our
# executables, Qt's inline header code included (other reports: any frame).
# One race is Qt's own all the same: a shared string or array whose last reference
# Qt drops inside its library, freeing it there, against the atomic decrement of the
# same reference count inlined into our code. The count orders the two, but the
# sanitizer sees only one side of it; such a report (one side the free inside
# libQt6Core, the other the atomic decrement of QArrayData's count at the same
# address) is not ours. Every other report with our code on a side still is.
# The sanitizer ends a test that starts a thread after it started a child
# process (QProcess), taking the parent for the child of a fork: the test's
# threads run on (die_after_fork=0). Since reports must not end the test with an
# error status (exitcode=0), a run the sanitizer ends for any other reason
# ("Dying") ends with status 0 as well; it fails below.
preload=$1; shift
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-tsan.XXXXXX") || exit 1
TSAN_OPTIONS="halt_on_error=0 exitcode=0 die_after_fork=0 second_deadlock_stack=1 history_size=4 log_path=$reports/report ${TSAN_OPTIONS:-}" \
    LD_PRELOAD="$preload" "$@"
status=$?
if grep -qs "ThreadSanitizer: .*Dying\|ThreadSanitizer: CHECK failed" "$reports"/report.*; then
    echo "ThreadSanitizer ended the test before it finished" >&2
    status=1
fi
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
        # Whether the report just read is a reference count dropped on both sides:
        # its two accesses at one address, one the free inside Qt, the other the
        # atomic decrement of the count.
        function countDropped() {
            return accesses == 2 && address[1] == address[2] &&
                   ((freed[1] && decrement[2]) || (freed[2] && decrement[1]))
        }
        function endReport() {
            if (report && race && countDropped()) mine[report] = 0
        }
        /^WARNING: ThreadSanitizer:/ {
            endReport()
            report++; race = ($0 ~ /data race/); mine[report] = 0; section = ""; accesses = 0
            next
        }
        /^  [A-Z]/ {
            section = $0; frame = 0
            if (race && section ~ /(read|write|Read|Write) of size [0-9]+ at 0x/) {
                accesses++
                address[accesses] = section
                sub(/^.* at /, "", address[accesses])
                sub(/ .*$/, "", address[accesses])
                atomic[accesses] = (section ~ /[Aa]tomic write of size/)
                freed[accesses] = 0; decrement[accesses] = 0
            }
            next
        }
        /^    #[0-9]+ / {
            if (section == "") next
            frame++
            if (race) {
                # Accesses only; the innermost frame that is not the interceptor.
                if (section !~ /(read|write|Read|Write) of size/) next
                if (frame == 1 && $2 == "free" && $0 ~ /\(libtsan\.so/) freeing = 1
                else if (frame == 1) freeing = 0
                if (frame == 2 && freeing && $0 ~ /\(libQt6Core\.so/) freed[accesses] = 1
                if (atomic[accesses] && $0 ~ / QArrayData::deref\(\) /) decrement[accesses] = 1
                if (frame == 1 && $0 ~ /\(libtsan\.so/) { skip = 1; next }
                if (frame == 1 || (frame == 2 && skip)) {
                    if (ours()) mine[report] = 1
                    skip = 0
                }
            } else if (ours()) mine[report] = 1
        }
        END {
            endReport()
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
