#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client
# (for example --home DIR or --splash).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vornzud
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the client under Xvfb." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/default/vornzud "$@"
fi
exec ./build/default/vornzud "$@"
