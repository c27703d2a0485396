#!/usr/bin/env bash
# Renders the main window and the dialogs to PNG on a virtual X display, for a person
# to look at. The application itself (build/bin/quorvin) is started in a fresh HOME
# and driven with xdotool like a user would, twice:
# - without devices: the warning the controller raises at start for an unreadable
#   program record, the Library page with fifty programs (its first row current
#   under the add button, then another), its page menu and the
#   language window, the PCR editor, the waiting dialog of "Save and run" and the
#   run dialog that follows it with no device online, the empty Devices and Monitor
#   pages;
# - with the emulated devices (--emulate): the Devices page (then its first row
#   selected), the Monitor page right after a run on the online one, the second of the
#   two devices (its tab in front), the controller's
#   information that the device is busy (a second run request while the first
#   program is being written) and the Monitor page with the emulated devices' tabs.
# The real binary cannot be driven to the rest: the emulated set has only one device
# online (so no run dialog listing devices and no upload to several devices), and an
# emulated device never reports a run as started (so no chart points and no question
# about a running program). tests/tools/render_dialogs and render_monitor show those,
# and the other program editors, with the application's engine set-up (in "tool").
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
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
. scripts/await-window.sh
start() {
  build/bin/quorvin "$@" >"$home/quorvin.log" 2>&1 &
  app=$!
  started=$SECONDS
  await_window
  sleep 4
}
stop() { kill -TERM "$app"; wait "$app" || true; }
# Places in the 1280 x 768 window (the display has no window manager to maximise it).
okButton="640 447"           # of the warning window
pcrRow="600 300"             # the fourth row of the Library: "PCR (5)"
runButton="1049 295"         # of that row once current
editButton="1112 295"
library="112 105"; monitor="112 175"; devices="112 245"
emulTab="500 15"             # the Monitor tab of the online emulated device

mkdir -p "$home/Documents/QuorvinData"
# Fifty programs of every kind for the Library page (the names include markup and
# non-ASCII letters, which must show as typed), and one unreadable record.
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
# One record that gives no valid program: the controller warns about it at start.
data.append({"name": "Broken record", "type": 1, "firmware": "3.0", "isFavorite": False,
             "usedCount": 0, "lastUsed": "2026-12-01T10:00:00", "finalCooling": True,
             "protocol_array": [{"objectType": "PCR", "cyclesNum": -5}]})
with open(sys.argv[1], "w") as f:
    json.dump({"version": "0.0.5", "data": data}, f, indent=4)
PY

start
grab 01-warning-protocols-not-loaded
click $okButton
click 600 102                # the first row, under the add button
grab 02-library-first-row
click $pcrRow
grab 02-main-window-library
click 1249 35                # the three dots of the Library header
grab 03-page-menu
click 1130 218               # "Language"
grab 04-language-window
xdotool key Escape; sleep 1
click $editButton 1.5
grab 05-editor-pcr
click 830 607 0.3            # "Save and run": no device is online
grab 06-wait-dialog
sleep 2.5
grab 07-run-dialog-no-device
click 640 485 2              # "OK" leads to the Devices page
grab 08-devices-page-empty
click $monitor 2
grab 09-monitor-page-empty
stop

# The editors as a person types into them, each in a session of its own: the heat
# block editor with a name typed, and the flex editor right after its third part
# was added (scrolled into view, its first field focused).
addMenu="1231 117"
start
click $okButton
click $addMenu; click 1192 226 1.5   # "Heat Block"
click 640 289 0.3; xdotool key ctrl+a; xdotool type --delay 30 "Lysis block"; sleep 0.5
grab 05a-editor-heat-block-named
stop
start
click $okButton
click $addMenu; click 1192 326 1.5   # "Flex"
click 523 485; click 737 570         # "PCR", then "Heat Block" in the grown dialog
click 523 619 1                      # "PCR" in the dialog at its full height
grab 05b-editor-flex-part-added
stop

start --emulate
click $okButton
click $devices 2
grab 10-devices-page-emulated
click 300 100                # the first device row becomes the selected one
grab 10b-devices-row-selected
# The emulated devices write their first program for fifteen seconds after start.
click $library 2
sleep $((started + 17 > SECONDS ? started + 17 - SECONDS : 0))
click $pcrRow 0.7
click $runButton 2           # the Monitor page comes to front
grab 10c-monitor-after-run   # on the tab of the device that received the run
click $library 2
click $pcrRow 0.7
click $runButton 1.5         # the device is still writing the first request
grab 11-info-device-busy
click 825 460                # "Close"
click $monitor 1
click $emulTab 2
grab 12-monitor-emulated-devices
stop

# The tools show the Library page without the start-up warning.
python3 - "$home/Documents/QuorvinData/protocols0" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    library = json.load(f)
library["data"] = [r for r in library["data"] if r.get("name") != "Broken record"]
with open(sys.argv[1], "w") as f:
    json.dump(library, f, indent=4)
PY
mkdir -p "$out/tool"
build/bin/render_dialogs "$out/tool" "$PWD/tests/qml/EditorStub.qml"
build/bin/render_monitor "$out/tool" "$PWD/tests/tools/MonitorFixture.qml"
for f in "$out"/tool/*.png; do echo "render-views: $f"; done
rm -rf "$home"
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out"
