#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build-asan) and run with leak detection, then a LeakSanitizer check of the program:
# a headless set-up, three seconds of frames and the clean-up, for each background, must end
# with no leak and no sanitizer report.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R world
#
# Environment: TG_ASAN_BUILD (build folder, default build-asan), TG_BUILD_JOBS (default nproc).
# Leaks inside the Mesa and EGL drivers with none of our frames on the stack are suppressed by
# scripts/lsan.supp; nothing else is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TG_ASAN_BUILD:-$root/build-asan}
jobs=${TG_BUILD_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DTG_SANITIZE=ON -DTG_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

source "$root/scripts/sanitizer-env.sh"
tg_sanitizer_env "$root"

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for bg in sky fog; do
    rc=0
    XDG_CONFIG_HOME=$tmp/config "$build/src/host/tinselgrove" --data "$build/data" \
        --snapshot "$tmp/$bg.png" --at 3 --seed 1 --size 160x120 --background "$bg" \
        >"$tmp/$bg.out" 2>"$tmp/$bg.err" || rc=$?
    if [[ $rc != 0 ]] || grep -q -E 'Sanitizer|runtime error' "$tmp/$bg.err"; then
        echo "leak check of the program ($bg): FAILED, exit $rc"
        cat "$tmp/$bg.err"
        status=1
    else
        echo "leak check of the program ($bg): no leaks"
    fi
done
exit $status
