#!/usr/bin/env bash
# Two monitors for real: Xorg's dummy driver with two RandR outputs side by side (the left one
# primary) and a PulseAudio null sink whose streams show who plays sound.
#  1. Full screen: a view on each output; one stream of sound, and it is heard.
#  2. "Main display only": the right output stays black.
#  3. A click on the right output ends the whole run.
#  4. Under the XScreenSaver daemon (an unprivileged user): one copy per output; only the copy
#     on the primary output plays sound.
# Needs root (Xorg with a configuration file of its own).
# usage: two-monitors.sh PROGRAM TG-XGRAB DATADIR
set -euo pipefail
PROGRAM=$1 XGRAB=$2 DATA=$3
W=640 H=360
source "$(dirname "$0")/../../../scripts/lib/workdir.sh"
tg_workdir
chmod 755 "$WORK"
fail() {
  echo "FAILED: $*" >&2
  for f in "$WORK"/*.log; do echo "== $f"; tail -15 "$f"; done >&2
  exit 1
}
say() { echo "two-monitors: $*"; }

cat > "$WORK/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "${W}x${H}"
    Virtual $((2 * W)) $H
  EndSubSection
EndSection
CONF
# No console here: -novtswitch and -sharevts keep Xorg off the virtual terminals.
Xorg -displayfd 3 -config "$WORK/xorg.conf" -noreset -nolisten tcp +extension GLX \
  -logfile "$WORK/Xorg.log" -novtswitch -sharevts 3> "$WORK/display" > "$WORK/xorg-out.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xorg did not start"
export DISPLAY=":$(cat "$WORK/display")"
xrandr --addmode DUMMY1 "${W}x${H}"
xrandr --output DUMMY0 --mode "${W}x${H}" --primary \
       --output DUMMY1 --mode "${W}x${H}" --right-of DUMMY0
xrandr --listactivemonitors > "$WORK/monitors.log"
grep -q "^Monitors: 2" "$WORK/monitors.log" || fail "the server does not show two monitors"

# PulseAudio with only a null sink, reachable by any local user through its socket.
mkdir -p "$WORK/pulse" "$WORK/pulse-home"
chmod 777 "$WORK/pulse"
HOME=$WORK/pulse-home XDG_RUNTIME_DIR=$WORK/pulse-home pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-null-sink sink_name=capture" \
  -L "module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1" \
  > "$WORK/pulseaudio.log" 2>&1 &
PIDS+=($!)
export PULSE_SERVER=unix:$WORK/pulse/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
chmod 777 "$WORK/pulse/native"

export ALSOFT_DRIVERS=pulse SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$WORK/config
colours() { "$XGRAB" "$DISPLAY" "$WORK/$1.png" "$2" 0 "$W" "$H"; }
wait_both_drawn() {
  for _ in $(seq 150); do
    [ "$(colours left 0)" -gt 200 ] && [ "$(colours right "$W")" -gt 200 ] && return 0
    sleep 0.2
  done
  fail "$1: the two outputs do not both show the scene"
}
# Stream owners ("application.process.id") of the sound server's playing streams.
stream_pids() {
  pactl list sink-inputs | sed -n 's/.*application.process.id = "\([0-9]*\)".*/\1/p' | sort
}
start() { # log name, then the program's arguments
  local log=$1
  shift
  "$PROGRAM" --data "$DATA" "$@" > "$WORK/$log.log" 2>&1 &
  PROG=$!
  PIDS+=("$PROG")
}
# The root window keeps the last picture when a window goes: paint it over between runs, so
# that a picture read back is always the current run's.
blank() { xsetroot -solid black; }
stop() {
  kill -TERM "$PROG"
  local status=0
  wait "$PROG" || status=$?
  # Cleaned up, then ended by the signal itself, as the hacks do: 128 + 15.
  [ "$status" -eq 143 ] || fail "status $status after SIGTERM"
  blank
}

say "full screen on both outputs"
start both --no-music
wait_both_drawn "full screen"
cp "$WORK/left.png" "$WORK/right.png" "${TG_SHOT_DIR:-$WORK}/" 2>/dev/null || true
sleep 1
[ "$(stream_pids | wc -l)" -eq 1 ] || fail "want one stream of sound, have: $(stream_pids)"
# The null sink's monitor holds what was played: the bells and the wind are not silence.
timeout 2 parec -d capture.monitor --raw --format=s16le --channels=1 --rate=8000 \
  > "$WORK/capture.raw" 2>/dev/null || true
loud=$(od -An -v -td2 -w2 "$WORK/capture.raw" | awk '$1 > 300 || $1 < -300' | wc -l)
[ "$loud" -gt 100 ] || fail "the capture is silent ($loud loud samples)"
say "one stream ($loud loud samples in 2 s)"
stop

say "main display only"
start mainonly --no-music --main-display-only
for _ in $(seq 150); do [ "$(colours left 0)" -gt 200 ] && break; sleep 0.2; done
[ "$(colours left 0)" -gt 200 ] || fail "main display only: the main output shows no scene"
[ "$(colours right "$W")" -eq 1 ] || fail "main display only: the right output is not blank"
stop

say "a click on the right output ends the run"
start input --no-music --no-sound
wait_both_drawn "input"
xdotool mousemove $((W + W / 2)) $((H / 2))
sleep 0.5
xdotool click 1
for _ in $(seq 30); do kill -0 "$PROG" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$PROG" 2>/dev/null; then fail "the click on the right output did not end the run"; fi
status=0
wait "$PROG" || status=$?
[ "$status" -eq 0 ] || fail "status $status after the click"
blank

say "XScreenSaver: a copy per output, sound from the primary one"
XHOME=$WORK/xss
mkdir -p "$XHOME"
# The daemon's user may not reach the build tree (a checkout under /root): it gets its own copy.
cp "$PROGRAM" "$XHOME/tinselgrove"
cp -r "$DATA" "$XHOME/data"
PROGRAM=$XHOME/tinselgrove DATA=$XHOME/data
printf 'mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n' \
  > "$XHOME/.xscreensaver"
# Hacks start silent; this entry is what the settings app writes once sound effects are switched on.
printf 'programs: GL: "Tinselgrove" %s --root --sound --no-music --data %s \\n\n' "$PROGRAM" "$DATA" \
  >> "$XHOME/.xscreensaver"
chown -R nobody "$XHOME"
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$XHOME" XDG_CONFIG_HOME="$XHOME/.config" DISPLAY="$DISPLAY" \
    PULSE_SERVER="$PULSE_SERVER" ALSOFT_DRIVERS=pulse "$@"
}
as_user xscreensaver -no-splash > "$WORK/xscreensaver.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do as_user xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.1; done
as_user xscreensaver-command -activate > /dev/null
copies=""
for _ in $(seq 100); do
  copies=$(for p in $(pgrep -u nobody || true); do
    if [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$(realpath "$PROGRAM")" ]; then echo "$p"; fi
  done)
  [ "$(echo "$copies" | wc -w)" -ge 2 ] && break
  sleep 0.1
done
ps -u nobody -o pid,args > "$WORK/copies.log"
wait_both_drawn "XScreenSaver"
cp "$WORK/left.png" "${TG_SHOT_DIR:-$WORK}/xscreensaver-left.png" 2>/dev/null || true
cp "$WORK/right.png" "${TG_SHOT_DIR:-$WORK}/xscreensaver-right.png" 2>/dev/null || true
sleep 1
[ "$(echo "$copies" | wc -w)" -eq 2 ] || fail "want two copies, have: $copies"
playing=$(stream_pids)
[ "$(echo "$playing" | wc -w)" -eq 1 ] || fail "want one copy playing, have: $playing"
for p in $copies; do
  win=$(tr '\0' '\n' < "/proc/$p/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  x=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
  if [ "$p" = "$playing" ]; then
    [ "$x" -eq 0 ] || fail "the copy that plays sound is at x=$x, not on the primary output"
  else
    [ "$x" -ge "$W" ] || fail "the silent copy is at x=$x, not on the second output"
  fi
done
as_user xscreensaver-command -exit > /dev/null 2>&1 || true
say "all checks passed"
