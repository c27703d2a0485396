#!/usr/bin/env bash
# Starts the application once per interface language on a virtual X display and
# renders its windows to PNG, for a person to check the translated texts for
# cut-off or overflowing words: the Library page with a few programs, its page
# menu, the language window, the four program editors, the
# Devices page with the emulated devices and, from tests/tools/render_devices, the
# Devices page with simulated USB and Bluetooth LE cyclers in the states a person
# meets (offline, to be connected, connecting, connected, busy).
#   scripts/render-languages.sh [output folder]      (default: build/languages-png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/languages-png}")
mkdir -p "$out"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "render-languages: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
[ -x build/bin/quorvin ] && [ -x build/bin/screengrab ] && [ -x build/bin/render_devices ] || {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j4 --target quorvin screengrab render_devices
}

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
set -euo pipefail
out=$1
grab() { build/bin/screengrab "$out/$1.png" 2>/dev/null; echo "render-languages: $out/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }
. scripts/await-window.sh

# The stored language ids: English 0, French 1, Polish 2, Russian 3, Spanish 4.
for entry in en:0 fr:1 pl:2 ru:3 es:4; do
  lang=${entry%%:*}
  home=$(mktemp -d)
  runtime="$home/runtime"; mkdir -m 700 "$runtime"
  data="$home/Documents/QuorvinData"; mkdir -p "$data"
  printf '[General]\nlangId=%s\n' "${entry##*:}" > "$data/settings.ini"
  python3 - "$data/protocols0" <<'PY'
import json, sys
pcr = {"objectType": "PCR", "initTemp": 94, "initTime": 120, "denaturationTemp": 94, "denaturationTime": 30,
       "annealingTemp": 60, "annealingTime": 30, "extensionTemp": 72, "extensionTime": 30, "finalTemp": 72,
       "finalTime": 60, "cyclesNum": 30, "heatedLid": True}
block = {"objectType": "Heat Block", "startTemp": 37, "time": 1800, "heatedLid": True}
ramp = {"objectType": "Linear Ramp", "time": 3600, "startTemp": 27, "finalTemp": 99}
programs = [("Colony PCR", 1, [pcr]), ("Lysis 37", 2, [block]), ("Ramp 27-99", 3, [ramp]),
            ("Two-step flex", 4, [pcr, ramp])]
data = [{"name": name, "type": kind, "firmware": "3.0", "isFavorite": i == 0, "usedCount": i,
         "lastUsed": "2026-12-0%dT10:00:00" % (i + 1), "finalCooling": True, "protocol_array": steps}
        for i, (name, kind, steps) in enumerate(programs)]
with open(sys.argv[1], "w") as f:
    json.dump({"version": "0.0.5", "data": data}, f, indent=4)
PY
  HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb build/bin/quorvin --emulate >/dev/null 2>&1 &
  app=$!
  await_window
  sleep 2
  click 400 168            # a program of the list, which slides its buttons in
  sleep 1
  grab "$lang-1-library"
  click 1249 35            # the three dots of the Library header
  grab "$lang-2-page-menu"
  click 1130 218           # the language entry
  grab "$lang-3-language-window"
  xdotool key Escape; sleep 1
  # The four editors, from the add button's column.
  number=4
  for kind in 176:pcr 226:heat-block 276:linear-ramp 326:flex; do
    click 1231 118
    click 1192 "${kind%%:*}"
    grab "$lang-$number-editor-${kind##*:}"
    xdotool key Escape; sleep 1
    number=$((number + 1))
  done
  click 112 245            # the devices entry of the main menu
  sleep 2
  grab "$lang-8-devices"
  kill -TERM "$app"; wait "$app" || true
  rm -rf "$home"
  home=$(mktemp -d)
  runtime="$home/runtime"; mkdir -m 700 "$runtime"
  code=$lang; [ "$lang" = en ] && code=
  HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    build/bin/render_devices "$out/$lang-9-devices-states.png" "$code" >/dev/null 2>&1
  echo "render-languages: $out/$lang-9-devices-states.png"
  rm -rf "$home"
done
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out"
