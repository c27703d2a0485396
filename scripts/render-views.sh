#!/usr/bin/env bash
# Renders the main window and each dialog to PNG on a virtual X display, for a
# person to look at. The application itself (build/bin/quorvin) is started in a
# fresh HOME and driven with xdotool; the dialogs that only the controller raises
# are shown by tests/tools/render_dialogs with the application's engine set-up,
# which also shows the Library page (empty, then with fifty stand-in programs)
# and each program editor; tests/tools/render_monitor shows the Devices page and
# the run dialog with the two emulated devices, and a Monitor tab in mid-run.
#   scripts/render-views.sh [output folder]      (default: build/views-png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/views-png}")
mkdir -p "$out"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "render-views: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
[ -x build/bin/quorvin ] && [ -x build/bin/render_dialogs ] && [ -x build/bin/render_monitor ] && [ -x build/bin/screengrab ] || {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j4 --target quorvin render_dialogs render_monitor screengrab
}

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
set -euo pipefail
out=$1
home=$(mktemp -d)
runtime="$home/runtime"; mkdir -m 700 "$runtime"
export HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb
grab() { build/bin/screengrab "$out/$1.png"; echo "render-views: $out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }

build/bin/quorvin &
app=$!
xdotool search --sync --name '^Quorvin$' >/dev/null
sleep 2
grab 01-main-window-library
click 1249 35            # the three dots of the Library header
grab 02-page-menu
click 1130 218           # "Language"
grab 03-language-window
xdotool key Escape; sleep 1
click 112 245            # "Devices"
grab 04-devices-page
click 112 175            # "Monitor"
grab 05-monitor-page
kill -TERM "$app"; wait "$app" || true

build/bin/render_dialogs "$out" "$PWD/tests/qml/EditorStub.qml" "$PWD/tests/tools/LibraryFixture.qml"
build/bin/render_monitor "$out" "$PWD/tests/tools/MonitorFixture.qml"
for f in "$out"/0[6-9]-*.png "$out"/[12][0-9]-*.png; do echo "render-views: $f"; done
rm -rf "$home"
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out"
