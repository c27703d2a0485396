#!/bin/sh
# Checks which reports fail a run of the ThreadSanitizer build:
# check-tsan-filter.sh <run-tsan-checked.sh> <folder of sample reports>
# A reference count that Qt drops inside its own library against the atomic decrement
# inlined into our code passes; the same report changed into a race with our code (a
# plain access instead of the decrement, another address, our own free) fails, and
# so does a run the sanitizer ended.
checker=$1
samples=$2
failures=0

# Runs the checker on a program that writes the report given on its input where the
# sanitizer writes its reports; prints the checker's exit status.
check() {
    report=$(mktemp) || exit 1
    cat >"$report"
    sh "$checker" "" sh -c '
        for option in $TSAN_OPTIONS; do
            case $option in log_path=*) path=${option#log_path=} ;; esac
        done
        cp "$1" "$path.$$"' sh "$report" >/dev/null 2>&1
    echo $?
    rm -f "$report"
}

expect() {
    status=$(check)
    if [ "$status" -ne "$1" ]; then
        echo "FAIL: $2: exit status $status, expected $1"
        failures=$((failures + 1))
    else
        echo "PASS: $2"
    fi
}

dropped=$samples/count-dropped-in-qt.txt
expect 0 "count dropped inside Qt" <"$dropped"
sed 's/Previous atomic write of size 4/Previous write of size 4/' "$dropped" |
    expect 1 "free inside Qt against a plain write of ours"
sed 's/Previous atomic write of size 4 at 0x7b1400000000/Previous atomic write of size 4 at 0x7b1400000008/' "$dropped" |
    expect 1 "free inside Qt against a decrement at another address"
sed 's/QArrayData::deref()/QtPrivate::RefCount::deref()/' "$dropped" |
    expect 1 "free inside Qt against another atomic decrement of ours"
sed 's/(libQt6Core.so.6+0x1d4c46)$/(tst_devicemodels+0x2a10)/' "$dropped" |
    expect 1 "free in our code against the decrement"
sed 's/^    #1 QString::operator=(QString const&) <null> (libQt6Core.so.6+0x1d4c46)$/    #1 g_free <null> (libglib-2.0.so.0+0x5a0e1)/' "$dropped" |
    expect 1 "free in another library against the decrement"
echo "==1==ThreadSanitizer: starting new threads after multi-threaded fork is not supported. Dying (set die_after_fork=0 to override)" |
    expect 1 "a run the sanitizer ended before it finished"
exit "$failures"
