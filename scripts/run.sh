#!/usr/bin/env bash
# Installs what is missing, builds, and runs Tinselgrove: in a window when a display exists,
# otherwise renders a few snapshots headless and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${TG_BUILD_DIR:-build}
PROGRAM="$BUILD_DIR/src/host/tinselgrove"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM" --window "$@"
fi
mkdir -p out
echo "No display: rendering headless snapshots (this takes a little while on software OpenGL)..."
for t in 8 20 40; do
  "$PROGRAM" --snapshot "out/tinselgrove-${t}s.png" --at "$t" --seed 1 --size 960x540 "$@"
done
echo "Wrote $(pwd)/out/tinselgrove-8s.png, tinselgrove-20s.png and tinselgrove-40s.png"
