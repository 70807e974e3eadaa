#!/usr/bin/env bash
# Soak: the whole scene (driver, world, layers, sound on OpenAL Soft's null backend) over the
# baked data at the view's 1/35 s tick, with the default settings and with fog and the most
# snow (drawn, and undrawn), side by side.  Every frame checks the world's invariants (nothing infinite or NaN
# in sleigh, camera, trail and snow; sleigh at least 25 high; pitch and roll within 45 degrees;
# trailing segments within 10 of the lead; camera within 1500 of the sleigh).  Memory is
# sampled once a scene second, and freed memory goes back to the system once a scene minute, as
# the program does.  With the default snow, resident memory at the minute samples may rise by at
# most 8 MiB after the first minute.  With the most snow it rises and falls by tens of MiB with
# the snow in view (the software rasteriser's memory), so there the part the heap in use does
# not account for may not rise by more than 8 MiB from the first half to the last.  The floor of
# the heap in use may not rise by more than 1 MiB from the second quarter of the run to the
# last (a leak keeps growing) with the defaults, and with the most snow in a third run that
# steps the same scene without drawing the world: drawn, the rasteriser keeps the last frame's
# binned snow on the heap, tens of MiB that follow the flakes in view.
#
#   scripts/soak.sh [scene-seconds]        (default 7200: two hours of scene time per run)
#
# Environment: TG_BUILD_DIR (build folder, default build), TG_SOAK_SIZE (viewport, default
# 64x48, at most 256x192), TG_SOAK_DRAW_EVERY (draw the 3D world on every Nth frame, default 35:
# once a scene second; every other frame runs the camera, world, sound and layers in full).
# Logs go to <build>/soak/; the last lines give frames, scene time, wall time, RSS at one
# minute, half-way, the peak after the first minute and at the end, the heap floors, and a
# timeline of RSS and heap in use by scene minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TG_BUILD_DIR:-$root/build}
seconds=${1:-7200}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target scene_soak_tests tinselgrove-data -j"${TG_BUILD_JOBS:-2}" >/dev/null

export ALSOFT_DRIVERS=null TG_SOAK_SECONDS=$seconds TG_SOAK_DRAW_EVERY=${TG_SOAK_DRAW_EVERY:-35}
mkdir -p "$build/soak"
pids=()
for run in Defaults FogMaxSnow FogMaxSnowUndrawn; do
    "$build/tests/scene/scene_soak_tests" --gtest_filter="Scene/Soak.*/$run" \
        >"$build/soak/$run.log" 2>&1 &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
for run in Defaults FogMaxSnow FogMaxSnowUndrawn; do
    grep -h -E '^\[ soak \]|Failure|frame [0-9]+|grows|SKIPPED' "$build/soak/$run.log" || true
done
[[ $failed == 0 ]] && echo "soak: passed" || echo "soak: FAILED (see $build/soak/)"
exit $failed
