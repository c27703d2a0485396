#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it. On a machine
# without a display it starts the application under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quorvin

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting Quorvin under xvfb-run (a virtual display)"
  exec xvfb-run -a build/bin/quorvin "$@"
fi
exec build/bin/quorvin "$@"
