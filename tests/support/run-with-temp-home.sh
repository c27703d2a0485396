#!/bin/sh
# Runs a test with HOME in a fresh temporary folder, so that no test touches the
# real documents folder, settings or runtime folder, on the offscreen platform.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-test.XXXXXX") || exit 1
mkdir -p "$tmp/runtime" "$tmp/.config" && chmod 700 "$tmp/runtime"
env -u XDG_DOCUMENTS_DIR -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    HOME="$tmp" XDG_CONFIG_HOME="$tmp/.config" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=offscreen "$@"
status=$?
rm -rf "$tmp"
exit $status
