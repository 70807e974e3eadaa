#!/usr/bin/env bash
# Measures what Tinselgrove costs and prints one table (also written to <build>/bench/RESULTS.md):
#   - one world step and the snowfall at 3000, 30000 and 100000 flakes (Google Benchmark);
#   - a whole frame rendered headless on llvmpipe at 1280x720 and 1920x1080, sky and fog;
#   - start-up to the first frame and peak resident memory;
#   - the program in a 1280x720 window under Xvfb for 30 s at its 35 Hz tick, sound and music
#     off and on (played to a private PulseAudio's null sink), and at 25 and 15 frames a second
#     (--max-fps), beside XScreenSaver's atlantis and sproingies at the same size, their -delay
#     tuned so that they really draw 35 frames per second, and rss-glx's pixelcity (a
#     procedural city) at --maxfps 35 in its own window; then the program, sound and music off,
#     and atlantis again in back-to-back pairs (TG_BENCH_PAIRS, default 3);
#   - start-up in a window: launch to the first picture on the X server's screen (a black
#     window does not count), the program against atlantis, 5 launches each.
#
#   scripts/bench.sh                        everything (about twenty minutes on 2 cores)
#   scripts/bench.sh world frame startup windowed    only these parts (startup includes the
#                                                     windowed start-up against atlantis)
#   TG_BENCH_SECONDS=10 scripts/bench.sh    shorter windowed runs
#   TG_BENCH_DISPLAY=150 scripts/bench.sh   X servers from :150 on
#
# Installs what is missing (scripts/install-deps.sh --bench), builds Release into build-bench/
# (or $TG_BENCH_BUILD_DIR) and leaves the stored preferences alone (runs use a private config
# folder, so every run has the default settings).  Frames are counted with Mesa's GALLIUM_HUD
# (fps values dumped to files, HUD hidden); CPU is user + system time of every thread of each
# process, from /usr/bin/time.  The machine's load average is printed: on a busy machine the
# wall-clock figures (frames per second, start-up) are lower than on an idle one, while CPU
# time per frame barely changes.  TG_BENCH_NICE (default 0) sets the niceness of every measured
# process alike.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh --bench

build=${TG_BENCH_BUILD_DIR:-$root/build-bench}
seconds=${TG_BENCH_SECONDS:-30}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tinselgrove tinselgrove-data world_bench frame_bench \
    -j"$(nproc)" >/dev/null

out=$build/bench
work=$(mktemp -d /tmp/tg-bench.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out" "$work/config"
export LC_ALL=C
export XDG_CONFIG_HOME=$work/config # default settings; the user's store is never touched
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
tg=$build/src/host/tinselgrove
prio=(nice -n "${TG_BENCH_NICE:-0}")
hacks=/usr/libexec/xscreensaver
parts=" ${*:-world frame startup windowed} "
want() { [[ $parts == *" $1 "* ]]; }
rm -f "$out"/{world.json,frame.json,startup.txt,startup-window.txt,windowed.txt,pairs.txt}
uptime >"$out/load.txt"
nproc >>"$out/load.txt"
echo "${prio[*]}" >>"$out/load.txt"

if want world; then
    echo "== world step and snowfall"
    "${prio[@]}" "$build/bench/world_bench" --benchmark_out="$out/world.json" \
        --benchmark_out_format=json --benchmark_min_time=1 >/dev/null 2>&1
fi
if want frame; then
    echo "== headless frames"
    "${prio[@]}" "$build/bench/frame_bench" --benchmark_out="$out/frame.json" \
        --benchmark_out_format=json >/dev/null 2>&1
fi

if want startup; then
    echo "== start-up, headless 1280x720 (5 runs)"
    : >"$out/startup.txt"
    for _ in 1 2 3 4 5; do
        TINSELGROVE_STARTUP_REPORT=$EPOCHREALTIME "${prio[@]}" /usr/bin/time -f "rss %M" \
            "$tg" --snapshot "$work/first.png" --at 0 --size 1280x720 --seed 1 \
            2>>"$out/startup.txt" >/dev/null
    done
fi

# A private X server per run, so that no run waits for another's: the first free display from
# TG_BENCH_DISPLAY (default 91) on; each run's server has ended before the next starts.
start_x() {
    display=${TG_BENCH_DISPLAY:-91}
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    # A black root window, and the screen in a file, where first_picture.py watches it.
    # -noreset: the server would reset when xdpyinfo below disconnects, and refuse a program
    # that connects during the reset.
    mkdir -p "$work/fb$display"
    "${prio[@]}" Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp -br -noreset \
        -fbdir "$work/fb$display" >/dev/null 2>&1 &
    xpid=$!
    pids+=("$xpid")
    for _ in $(seq 50); do
        xdpyinfo -display ":$display" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb :$display did not start" >&2
    exit 1
}
x_cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# run <name> <seconds> <command...>: one windowed run on its own X server; writes
# <name>.time (CPU and peak memory), <name>.hud/fps (frames per second samples), <name>.x
# (the X server's CPU ticks), <name>.pic (milliseconds from launch to the first picture) and
# <name>.err (standard error).
run() {
    local name=$1 secs=$2
    shift 2
    start_x
    rm -rf "$work/$name.hud"
    mkdir -p "$work/$name.hud"
    local x0 t0 probe
    x0=$(x_cpu_ticks "$xpid")
    t0=$EPOCHREALTIME
    python3 "$root/bench/first_picture.py" "$work/fb$display" "$t0" "$secs" >"$work/$name.pic" &
    probe=$!
    DISPLAY=":$display" GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_PERIOD=1 \
        GALLIUM_HUD_DUMP_DIR="$work/$name.hud" TINSELGROVE_STARTUP_REPORT=$t0 \
        "${prio[@]}" /usr/bin/time -o "$work/$name.time" -f "%U %S %e %M" \
        timeout -s TERM "$secs" "$@" >/dev/null 2>"$work/$name.err" || true
    wait "$probe" 2>/dev/null || true
    echo $(($(x_cpu_ticks "$xpid") - x0)) >"$work/$name.x"
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
}
# Mean of the fps samples after the first (which holds the start-up).
mean_fps() {
    awk 'NR > 1 { s += $1; n++ } END { if (n) printf "%.2f", s / n; else print 0 }' "$work/$1.hud/fps"
}

# The hacks wait -delay microseconds after each frame: find the delay that gives 35 fps.
tune() {
    local hack=$1 delay=0 fps
    for _ in 1 2 3; do
        run "tune-$hack" 6 "$hacks/$hack" -window -geometry 1280x720+0+0 -delay "$delay"
        fps=$(mean_fps "tune-$hack")
        delay=$(awk -v d="$delay" -v f="$fps" 'BEGIN {
            if (f <= 0) { print d; exit }
            n = d + 1e6 / 35 - 1e6 / f; if (n < 0) n = 0; printf "%d", n }')
    done
    echo "$delay"
}

if want windowed; then
    echo "== tuning the hacks' -delay for 35 fps"
    delay_atlantis=$(tune atlantis)
    delay_sproingies=$(tune sproingies)
    echo "atlantis -delay $delay_atlantis, sproingies -delay $delay_sproingies"

    # The sound run plays to a private sound server with a null sink, as a listener's desktop
    # would: with no server at all the carols would be stepped silently instead.
    export XDG_RUNTIME_DIR=$work/run
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 -L "module-null-sink sink_name=bench" \
        -L module-native-protocol-unix >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break
        sleep 0.1
    done

    echo "== windowed 1280x720 for $seconds s each"
    # One seed for both, so that they show the same views and differ only by the sound.
    run quiet "$seconds" "$tg" --window 1280x720 --seed 1 --no-sound --no-music
    run sound "$seconds" "$tg" --window 1280x720 --seed 1 --sound --music
    run carols "$seconds" "$tg" --window 1280x720 --seed 1 --no-sound --music
    run fps25 "$seconds" "$tg" --window 1280x720 --seed 1 --no-sound --no-music --max-fps 25
    run fps15 "$seconds" "$tg" --window 1280x720 --seed 1 --no-sound --no-music --max-fps 15
    run atlantis "$seconds" "$hacks/atlantis" -window -geometry 1280x720+0+0 -delay "$delay_atlantis"
    run sproingies "$seconds" "$hacks/sproingies" -window -geometry 1280x720+0+0 \
        -delay "$delay_sproingies"
    # pixelcity takes no size: it opens its own window.  -y 0: no wait for a retrace, which
    # Xvfb never gives.
    run pixelcity "$seconds" "$hacks/pixelcity" --maxfps 35 -y 0

    # This machine's speed drifts by a quarter from one run to the next (other guests share
    # its cores): the ratio to atlantis is measured again in pairs run back to back, and the
    # median pair is the figure to trust.
    : >"$out/pairs.txt"
    for i in $(seq "${TG_BENCH_PAIRS:-3}"); do
        run "pair-tg-$i" "$seconds" "$tg" --window 1280x720 --seed 1 --no-sound --no-music
        run "pair-atlantis-$i" "$seconds" "$hacks/atlantis" -window -geometry 1280x720+0+0 \
            -delay "$delay_atlantis"
        for name in "pair-tg-$i" "pair-atlantis-$i"; do
            read -r user sys wall rss < <(tail -n 1 "$work/$name.time")
            echo "$name $user $sys $wall $(mean_fps "$name")" >>"$out/pairs.txt"
        done
    done

    : >"$out/windowed.txt"
    for name in quiet sound carols fps25 fps15 atlantis sproingies pixelcity; do
        # The last line: /usr/bin/time first notes that timeout ended the run.
        read -r user sys wall rss < <(tail -n 1 "$work/$name.time")
        delay=-
        [ "$name" = atlantis ] && delay=$delay_atlantis
        [ "$name" = sproingies ] && delay=$delay_sproingies
        first=$(grep -o 'first frame drawn [0-9.]* ms after launch, [0-9.]* ms' "$work/$name.err" |
            awk '{print $4, $8}' || true)
        echo "$name $user $sys $wall $rss $(mean_fps "$name") $(cat "$work/$name.x") $delay" \
            "${first:-- -}" "$(cat "$work/$name.pic")" >>"$out/windowed.txt"
    done
fi

if want startup; then
    echo "== start-up in a 1280x720 window, against atlantis (5 launches each)"
    : >"$out/startup-window.txt"
    for i in 1 2 3 4 5; do
        run "start-tg-$i" 3 "$tg" --window 1280x720 --seed 1
        run "start-atlantis-$i" 3 "$hacks/atlantis" -window -geometry 1280x720+0+0
        echo "tinselgrove $(cat "$work/start-tg-$i.pic")" >>"$out/startup-window.txt"
        echo "atlantis $(cat "$work/start-atlantis-$i.pic")" >>"$out/startup-window.txt"
    done
fi

python3 "$root/bench/report.py" "$out" "$(getconf CLK_TCK)" | tee "$out/RESULTS.md"
