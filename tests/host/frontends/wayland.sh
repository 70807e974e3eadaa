#!/usr/bin/env bash
# The program as a native Wayland client (SDL's Wayland driver, no X display at all):
#  1. weston's headless backend offers no input seat: a clear message and exit status 1;
#  2. weston on a virtual X server (its X11 backend gives it a seat): --window draws, read
#     back from the compositor's output, and SIGTERM ends it;
#  3. full screen: the compositor makes the window fill its output.
# usage: wayland.sh PROGRAM TG-XGRAB DATADIR
set -euo pipefail
PROGRAM=$1 XGRAB=$2 DATA=$3
source "$(dirname "$0")/../../../scripts/lib/workdir.sh"
tg_workdir
fail() { echo "FAILED: $*" >&2; for f in "$WORK"/*.log; do echo "== $f"; tail -20 "$f"; done >&2; exit 1; }
export XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config ALSOFT_DRIVERS=null \
       SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=wayland
mkdir -m 700 "$XDG_RUNTIME_DIR"

wait_for() { # $1: file that must appear
  for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "$1 did not appear"
}
run_program() { # $1: log name, then the program's arguments; sets PROG
  local log=$1
  shift
  env -u DISPLAY "$PROGRAM" --data "$DATA" "$@" > "$WORK/$log.log" 2>&1 &
  PROG=$!
  PIDS+=("$PROG")
}
colours() { "$XGRAB" "$XDISPLAY" "$WORK/shot.png" "$@"; }
wait_colours() { # $1: more than this many colours, then the rectangle
  local want=$1
  shift
  for _ in $(seq 100); do
    [ "$(colours "$@")" -gt "$want" ] && return 0
    sleep 0.2
  done
  return 1
}
stop_program() {
  kill -TERM "$PROG"
  local status=0
  wait "$PROG" || status=$?
  # Cleaned up, then ended by the signal itself, as the hacks do: 128 + 15.
  [ "$status" -eq 143 ] || fail "the program ended with status $status after SIGTERM"
}

# 1. No seat.
weston --backend=headless-backend.so --use-pixman --socket=wl-headless --idle-time=0 \
  --no-config > "$WORK/weston-headless.log" 2>&1 &
PIDS+=($!)
wait_for "$XDG_RUNTIME_DIR/wl-headless"
status=0
WAYLAND_DISPLAY=wl-headless timeout 30 env -u DISPLAY "$PROGRAM" --data "$DATA" \
  --window 640x360 > "$WORK/headless.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "headless compositor: status $status, wanted 1"
grep -q "no input seat" "$WORK/headless.log" || fail "headless compositor: no clear message"

# 2. A compositor with a seat, on a virtual X server whose screen shows its output.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3> "$WORK/display" \
  > "$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
XDISPLAY=":$(cat "$WORK/display")"
DISPLAY=$XDISPLAY weston --backend=x11-backend.so --use-pixman --width=640 --height=480 \
  --socket=wl-x11 --idle-time=0 --no-config > "$WORK/weston-x11.log" 2>&1 &
PIDS+=($!)
wait_for "$XDG_RUNTIME_DIR/wl-x11"
export WAYLAND_DISPLAY=wl-x11
sleep 1
desktop_corner=$(colours 560 400 80 80)
# Below the panel the empty desktop has a few dozen colours; the scene has thousands.
run_program window --window 400x300 --seed 1
wait_colours 500 0 40 640 440 || fail "--window: no scene on the compositor's output"
cp "$WORK/shot.png" "${TG_SHOT_DIR:-$WORK}/wayland-window.png" 2>/dev/null || true
stop_program

# 3. Full screen: the compositor is asked for it and sizes the window to its output.
WAYLAND_DEBUG=client run_program fullscreen --seed 1
wait_colours 500 0 40 640 440 || fail "full screen: no scene on the compositor's output"
sleep 1
[ "$(colours 560 400 80 80)" -gt $((desktop_corner + 50)) ] ||
  fail "full screen: the bottom-right corner still shows the desktop"
colours 0 0 640 480 > /dev/null
cp "$WORK/shot.png" "${TG_SHOT_DIR:-$WORK}/wayland-fullscreen.png" 2>/dev/null || true
stop_program
grep -q "xdg_toplevel@[0-9]*.set_fullscreen" "$WORK/fullscreen.log" ||
  fail "full screen was not requested"
grep -q "xdg_toplevel@[0-9]*.configure(640, 480" "$WORK/fullscreen.log" ||
  fail "the compositor did not size the window to its output"
echo "wayland: all checks passed"
