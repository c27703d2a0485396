#!/usr/bin/env bash
# Renders the main window and each dialog to PNG on a virtual X display, for a
# person to look at. The application itself (build/bin/quorvin) is started in a
# fresh HOME and driven with xdotool; the dialogs that only the controller raises
# are shown by tests/tools/render_dialogs with the application's engine set-up,
# which also shows the Library page (empty, then with fifty programs loaded from
# a library file written here)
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

# Fifty programs of every kind for the filled Library page (the names include
# markup and non-ASCII letters, which must show as typed).
python3 - "$home/Documents/QuorvinData/protocols0" <<'PY'
import json, sys
parts = {
    1: {"objectType": "PCR", "initTemp": 94, "initTime": 120, "denaturationTemp": 94, "denaturationTime": 30,
        "annealingTemp": 60, "annealingTime": 30, "extensionTemp": 72, "extensionTime": 30, "finalTemp": 72,
        "finalTime": 60, "cyclesNum": 30, "heatedLid": True},
    2: {"objectType": "Heat Block", "startTemp": 37, "time": 1800, "heatedLid": True},
    3: {"objectType": "Linear Ramp", "time": 3600, "startTemp": 27, "finalTemp": 99},
    5: {"objectType": "Touchdown", "denaturationTemp": 94, "denaturationTime": 30, "annealingTemp": 65,
        "annealingTime": 30, "annealingEndTemp": 55, "extensionTemp": 72, "extensionTime": 30,
        "extensionEndTime": 60, "cyclesNum": 10, "heatedLid": True},
}
names = ["PCR", "Touchdown 55", "Heat Block 37", "Linear Ramp", "Flex <b>mix</b>", "\u0104\u0107\u2013\u00e9 gradient"]
kinds = [1, 5, 2, 3, 4, 1]
data = []
for i in range(50):
    kind = kinds[i % 6]
    steps = [parts[1], parts[3]] if kind == 4 else [parts[kind]]
    data.append({"name": names[i % 6] + (" (%d)" % (i // 6 + 1) if i >= 6 else ""), "type": kind,
                 "firmware": "3.0", "isFavorite": i % 4 == 0, "usedCount": i % 7,
                 "lastUsed": "2026-12-%02dT10:00:00" % (i % 28 + 1), "finalCooling": True,
                 "protocol_array": steps})
with open(sys.argv[1], "w") as f:
    json.dump({"version": "0.0.5", "data": data}, f, indent=4)
PY
build/bin/render_dialogs "$out" "$PWD/tests/qml/EditorStub.qml"
build/bin/render_monitor "$out" "$PWD/tests/tools/MonitorFixture.qml"
for f in "$out"/0[6-9]-*.png "$out"/[12][0-9]-*.png; do echo "render-views: $f"; done
rm -rf "$home"
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out"
