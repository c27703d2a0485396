# Sourced by the picture scripts, inside their virtual display.
# Waits (two minutes at most) for the application's window. A search of the window
# list fails while a window of the previous start is being destroyed, so it is asked
# again rather than once with --sync.
await_window() {
  local tries=0
  until xdotool search --name '^Quorvin$' >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 240 ] || { echo "the application's window did not appear" >&2; return 1; }
    sleep 0.5
  done
}
