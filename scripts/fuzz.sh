#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for a set time, starting from seed corpora made by the project's own writers plus
# the baker's output and the test fixtures when they exist.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]     (default 60 s, every target)
#
# Environment: TG_FUZZ_BUILD (build folder, default build-fuzz), TG_FUZZ_JOBS (build jobs, 2),
# TG_FUZZ_DATA (the baker's output folder, default build/data; skipped when absent).
# The growing corpora stay in <build>/fuzz-work/corpus/<target> between runs; crashes are
# written to <build>/fuzz-work/artifacts/<target>/ and make the script fail.
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TG_FUZZ_BUILD:-$root/build-fuzz}
work=$build/fuzz-work

cmake -S "$root" -B "$build" -DTG_BUILD_FUZZ=ON -DTG_BUILD_TESTS=OFF -DTG_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target tg_fuzz -j"${TG_FUZZ_JOBS:-2}" >/dev/null

data=${TG_FUZZ_DATA:-$root/build/data}
# Seeds are made afresh per run in a folder of its own, so two runs (different targets) can share
# the corpora.
mkdir -p "$work"
seeds=$(mktemp -d "$work/seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
shopt -s nullglob
"$build/fuzz/tg_fuzz_seeds" "$seeds" "$data"/*.qpk "$data"/*.trinketry
shopt -u nullglob

# Real files as further seeds: what the baker wrote and what the tests keep.
add_seeds() { # <target> <glob...>
    local target=$1
    shift
    mkdir -p "$seeds/$target"
    for f in "$@"; do
        [[ -f $f ]] && cp "$f" "$seeds/$target/" || true
    done
}
shopt -s nullglob
for dir in "$data" "$root/tests/data" "$root/tests/data"/*/; do
    add_seeds tga_stream "$dir"/*.tga
    add_seeds tga_file "$dir"/*.tga
    add_seeds ms3d "$dir"/*.ms3d
    add_seeds jpeg "$dir"/*.jpg
    add_seeds wav "$dir"/*.wav
    add_seeds midi "$dir"/*.mid "$dir"/*.MID
done
# Small inputs kept because they reach branches the other seeds do not (fuzz/seeds/<target>/).
for dir in "$root"/fuzz/seeds/*/; do
    add_seeds "$(basename "$dir")" "$dir"*
done
shopt -u nullglob

if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=()
    for exe in "$build"/fuzz/fuzz_*; do
        targets+=("${exe##*/fuzz_}")
    done
fi

export ALSOFT_DRIVERS=null
failed=0
# Inputs that once crashed a target must not crash it again.
for t in "${targets[@]}"; do
    regressions=("$root/fuzz/regressions/$t"/*)
    if [[ -e ${regressions[0]} ]] &&
        ! "$build/fuzz/fuzz_$t" "${regressions[@]}" >"$work/regressions-$t.log" 2>&1; then
        echo "regression input of $t crashes again (see $work/regressions-$t.log)"
        failed=1
    fi
done
printf '%-12s %8s %10s %8s %10s  %s\n' target seconds execs exec/s corpus result
for t in "${targets[@]}"; do
    corpus=$work/corpus/$t
    artifacts=$work/artifacts/$t
    log=$work/logs/$t.log
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")" "$seeds/$t"
    result=ok
    # Large seeds (baked archives) would otherwise set a huge -max_len; 64 KiB covers every format.
    if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus" "$seeds/$t" \
        >"$log" 2>&1; then
        result="CRASH (see $log)"
        failed=1
    fi
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
    files=$(find "$corpus" -type f | wc -l)
    bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    printf '%-12s %8s %10s %8s %10s  %s\n' "$t" "$seconds" "$execs" "$((execs / seconds))" \
        "$files/${bytes}B" "$result"
done
exit $failed
