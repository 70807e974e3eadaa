#!/usr/bin/env bash
# Installs what is missing, builds, and runs Tinselgrove: in a window when a display exists,
# otherwise renders a snapshot headless and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${TG_BUILD_DIR:-build}
if [ -x "$BUILD_DIR/src/host/tinselgrove" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD_DIR/src/host/tinselgrove" --window "$@"
  fi
  mkdir -p out
  "$BUILD_DIR/src/host/tinselgrove" --snapshot out/tinselgrove.png --at 20 "$@"
  echo "No display: wrote a headless snapshot to $(pwd)/out/tinselgrove.png"
else
  echo "The tinselgrove program is not built yet." >&2
  exit 1
fi
