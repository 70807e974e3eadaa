#!/usr/bin/env bash
# What the fuzz corpora reach: builds the fuzz targets with clang's source-based coverage (no
# sanitizers) in build-fuzz-cov, runs every input of a target's corpus once, and writes per
# target a report of the parser's sources: line, region and branch totals, then every branch
# condition that no input took one way or the other (file:line, the source line, and the counts
# of its true and false outcomes).
#
#   scripts/fuzz-coverage.sh [target ...]      (default: package ms3d jpeg midi settings wav)
#
# Inputs: <TG_FUZZ_BUILD, default build-fuzz>/fuzz-work/corpus/<target> (grown by
# scripts/fuzz.sh) and the committed seeds in fuzz/seeds/<target>.  Reports go to
# build-fuzz-cov/coverage/<target>.txt; a summary table is printed.
set -euo pipefail
# Compiled paths stay absolute (a compiler cache's base folder would make them relative), so
# that the reports can name the sources.
unset CCACHE_BASEDIR
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TG_FUZZ_COV_BUILD:-$root/build-fuzz-cov}
corpora=${TG_FUZZ_BUILD:-$root/build-fuzz}/fuzz-work/corpus
out=$build/coverage
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(package ms3d jpeg midi settings wav)

# The sources each target exercises; the report covers these.
declare -A sources=(
    [package]="src/assets/ModelPackage.cpp src/assets/ResFile.cpp src/assets/TGALoader.cpp src/assets/JPGLoader.cpp src/assets/TextureBuild.cpp src/model/MS3DLoader.cpp"
    [ms3d]="src/model/MS3DLoader.cpp src/model/Skeleton.cpp src/model/Animation.cpp"
    [jpeg]="src/assets/JPGLoader.cpp src/assets/TextureBuild.cpp"
    [midi]="src/host/MidiFile.cpp"
    [settings]="src/host/SettingsStore.cpp"
    [wav]="src/sound/SoundDecode.cpp"
    [resfile]="src/assets/ResFile.cpp"
    [tga_stream]="src/assets/TGALoader.cpp"
    [tga_file]="src/assets/TGALoader.cpp"
)

cmake -S "$root" -B "$build" -DTG_BUILD_FUZZ=ON -DTG_FUZZ_COVERAGE=ON -DTG_BUILD_TESTS=OFF \
    -DTG_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"${TG_FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}" >/dev/null
mkdir -p "$out"
export ALSOFT_DRIVERS=null

printf '%-10s %7s %14s %14s %14s %9s\n' target inputs lines regions branches untaken
for t in "${targets[@]}"; do
    exe=$build/fuzz/fuzz_$t
    [[ -x $exe ]] || { echo "$t: no such fuzz target"; continue; }
    dirs=()
    for d in "$corpora/$t" "$root/fuzz/seeds/$t"; do
        [[ -d $d ]] && dirs+=("$d")
    done
    inputs=0
    [[ ${#dirs[@]} -gt 0 ]] && inputs=$(find "${dirs[@]}" -type f | wc -l)
    rm -f "$out/$t".*.profraw
    # -runs=0: every input once, no mutation.  Inputs that crash would stop the run; the
    # sanitizer-free build does not look for crashes, so carry on with what was written.
    LLVM_PROFILE_FILE="$out/$t.%p.profraw" "$exe" -runs=0 -max_len=65536 -timeout=30 \
        "${dirs[@]}" >"$out/$t.run.log" 2>&1 || true
    llvm-profdata merge -sparse "$out/$t".*.profraw -o "$out/$t.profdata"
    rm -f "$out/$t".*.profraw
    files=()
    for f in ${sources[$t]:-}; do
        files+=("$root/$f")
    done
    report=$out/$t.txt
    {
        echo "# $t: coverage of its parser over $inputs inputs (${dirs[*]})"
        echo
        llvm-cov report "$exe" -instr-profile="$out/$t.profdata" -show-branch-summary \
            "${files[@]}"
        echo
        echo "# Branch conditions taken only one way or never reached (True/False counts)"
        llvm-cov show "$exe" -instr-profile="$out/$t.profdata" -show-branches=count \
            -use-color=false "${files[@]}" |
            awk -v root="$root/" -v first="${files[0]}" '
                BEGIN { file = first; sub(root, "", file) }
                /^[^ |].*:$/ {
                    file = substr($0, 1, length($0) - 1); sub(root, "", file); delete text; next
                }
                /^ *[0-9]+\|/ {
                    rest = substr($0, index($0, "|") + 1)
                    text[$1 + 0] = substr(rest, index(rest, "|") + 1)
                    next
                }
                /Branch \(/ && (/True: 0,/ || /False: 0\]/) {
                    line = $0; sub(/.*Branch \(/, "", line); sub(/:.*/, "", line)
                    branch = $0; sub(/^[ |]+/, "", branch)
                    printf "%s:%d: %s\n    %s\n", file, line, branch, text[line + 0]
                }'
    } >"$report"
    totals=$(llvm-cov report "$exe" -instr-profile="$out/$t.profdata" -show-branch-summary \
        "${files[@]}" | awk '/^TOTAL/ { print $10, $4, $13 }')
    read -r lines regions branches <<<"$totals"
    untaken=$(grep -c '^src/.*: Branch' "$report" || true)
    printf '%-10s %7s %14s %14s %14s %9s\n' "$t" "$inputs" "$lines" "$regions" "$branches" \
        "$untaken"
done
echo "reports: $out/<target>.txt"
