#!/usr/bin/env bash
# Bakes the carols, renders each with FluidSynth and Debian's General MIDI SoundFont, and prints
# the integrated loudness (ITU-R BS.1770) of every file and the spread. Fails when the files lie
# more than 1.5 dB apart: a listener should not reach for the volume between tunes.
#   scripts/carol-loudness.sh [BUILD_DIR] [FILE.mid ...]   (default: every shipped carol)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
tool="$BUILD_DIR/tools/bake/tinselgrove-bake-carols"
[ -x "$tool" ] || { echo "build $tool first (scripts/build.sh)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tool" content/carols "$out"
if [ $# -eq 0 ]; then
    set -- "$out"/*
else
    set -- "${@/#/$out/}"
fi
"$tool" --loudness "$@" | tee "$out/report"
spread=$(awk '/^spread/ {print $2}' "$out/report")
awk -v s="$spread" 'BEGIN { exit !(s <= 1.5) }' || { echo "spread $spread dB is over 1.5 dB" >&2; exit 1; }
