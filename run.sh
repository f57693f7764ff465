#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client
# (for example --home DIR or --splash). With --demo the device simulator runs beside the client
# and the client adds its devices to an empty device list.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup/deps.sh
cmake --preset default >/dev/null
targets=(vornzud)
demo=0
for arg in "$@"; do
  [ "$arg" = "--demo" ] && demo=1
done
[ "$demo" = 1 ] && targets+=(devsim)
cmake --build --preset default --target "${targets[@]}"

run_client() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the client under Xvfb." >&2
    xvfb-run -a -s "-screen 0 1920x1080x24" ./build/default/vornzud "$@"
  else
    ./build/default/vornzud "$@"
  fi
}

if [ "$demo" = 0 ]; then
  run_client "$@"
  exit $?
fi
devsim=$(find build/default -type f -name devsim -perm -u+x | head -n 1)
"$devsim" --device type=64,name=Entrance,address=127.0.0.2,httpPort=-1 \
  --device type=64,name=Warehouse,address=127.0.0.3,httpPort=-1 \
  --device type=64,name=Parking,address=127.0.0.4,httpPort=-1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
run_client "$@"
