#!/usr/bin/env bash
# Fault injection over the resource folder: every file of the baked data missing and empty,
# and every archive truncated at random points (anywhere, and within its first 64 KiB) and with
# random bytes changed (anywhere, and in the archive header, directory and lump headers); the
# WAV and MIDI files are not read by a headless run (no sound, no music) and are fuzzed
# instead.  Each case runs headless as
#   tinselgrove --data CASE --snapshot out.png --at 3 --seed 7 --size 64x48
# with XDG_CONFIG_HOME in a temporary folder and a time limit.  A case fails when the program
# crashes, hangs, reports a sanitizer error, writes no picture, shows more than the cleared
# screen after a failed set-up, does not name the damaged file and where it looked on standard
# error, repeats itself there, or changes the settings store.  CTest runs a short table of the
# same test.
#
#   scripts/fault-inject.sh [rounds] [seed]    (default 25 rounds of random cases per archive,
#                                              seed from the clock)
#
# Environment: TG_BUILD_DIR (default build: its tinselgrove and its data; use build-asan for a
# sanitizer run), TG_FAULT_TIMEOUT (seconds per run, default 120).  Damaged files that failed a
# check are kept in <build>/fault-work/failed/; the log is <build>/fault-work/fault.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TG_BUILD_DIR:-$root/build}
rounds=${1:-25}
seed=${2:-$(date +%s)}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target host_fault_tests tinselgrove tinselgrove-data \
    -j"${TG_BUILD_JOBS:-2}" >/dev/null

# A sanitizer build runs as scripts/sanitize.sh runs it.
if grep -q '^TG_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    source "$root/scripts/sanitizer-env.sh"
    tg_sanitizer_env "$root"
fi

work=$build/fault-work
mkdir -p "$work"
rm -rf "$work/failed"
echo "fault injection: $rounds rounds, seed $seed, data $build/data"
status=0
TG_FAULT_ROUNDS=$rounds TG_FAULT_SEED=$seed TG_FAULT_FILES=all TG_FAULT_KEEP=$work/failed \
    "$build/tests/host/host_fault_tests" >"$work/fault.log" 2>&1 || status=$?
grep -E '^\[ fault \] [0-9]+ cases' "$work/fault.log" || tail -n 20 "$work/fault.log"
if [[ $status != 0 ]]; then
    grep -E -A3 '^\S.*Failure$' "$work/fault.log" | head -n 60 || true
    echo "fault injection: FAILED (log $work/fault.log, inputs $work/failed/, seed $seed)"
fi
exit $status
