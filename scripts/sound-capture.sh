#!/usr/bin/env bash
# Captures what a listener hears from the windowed program (1280x720 on llvmpipe under Xvfb) and
# measures it with scripts/sound-analyse.py. Needs no sound card: the effects are written by
# OpenAL Soft's wave writer, the carols and a second copy of the wind go through a private
# PulseAudio with a null sink, recorded from its monitor.
#
#   scripts/sound-capture.sh            full run (about 8 minutes): 60 s of carols with the
#                                       effects, 180 s of bells, 120 s of voice, 60 s of wind
#   scripts/sound-capture.sh --short    CI run (about a minute and a half)
#
# Options: --out DIR (default build/sound-capture), --build DIR (default build).
# Fails when a source is silent or too quiet, the mix clips, the carols do not sit above the
# effects, the effects are close to mono, the bells do not follow the team, or the carols or the
# effects stutter (digital silence over 5 ms).
# Spectrograms (PNG) of every capture go to the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."

SHORT=0
OUT=build/sound-capture
BUILD=${TG_BUILD_DIR:-build}
while [ $# -gt 0 ]; do
  case "$1" in
    --short) SHORT=1 ;;
    --out) OUT=$2; shift ;;
    --build) BUILD=$2; shift ;;
    *) echo "usage: $0 [--short] [--out DIR] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$SHORT" = 1 ]; then
  MIX_S=25; BELLS_S=25; VOICE_S=12; WIND_S=15; BELLS_SHARE=80
else
  MIX_S=60; BELLS_S=180; VOICE_S=120; WIND_S=60; BELLS_SHARE=90
fi

EXE=$BUILD/src/host/tinselgrove
DATA=$BUILD/data
for f in "$EXE" "$DATA/bells.wav" "$DATA/hohoho.wav" "$DATA/wind.wav" "$DATA/XMASMED.MID"; do
  [ -e "$f" ] || { echo "missing $f: build first (scripts/build.sh)" >&2; exit 2; }
done
for tool in Xvfb pulseaudio parecord sox /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 2; }
done
ANALYSE="/usr/bin/python3 scripts/sound-analyse.py"

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
source scripts/lib/workdir.sh
tg_workdir /tmp/tg-sound.XXXXXX

# Private X display, PulseAudio, settings and home: nothing of the user's is touched.
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PULSE_LATENCY_MSEC ALSOFT_DRIVERS ALSOFT_CONF

exec 3> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$WORK/display")

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
  -L "module-null-sink sink_name=cap" -L module-native-protocol-unix > "$WORK/pulse.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null || { echo "PulseAudio did not start:"; cat "$WORK/pulse.log"; exit 2; }

FAILED=0
check() { # name, then the analysis command
  local name=$1; shift
  echo "== $name"
  if "$@" | tee "$OUT/$name.txt" | sed 's/^/   /'; then :; else FAILED=1; fi
}

# run NAME SECONDS [program options]: the program in a window for SECONDS, then SIGTERM.
# The effects go to $OUT/NAME-effects.wav unless ALSOFT_DRIVERS says otherwise; with RECORD=1 the
# PulseAudio sink's monitor is recorded to $OUT/NAME-pulse.wav.
run() {
  local name=$1 seconds=$2; shift 2
  printf '[wave]\nfile = %s\n' "$OUT/$name-effects.wav" > "$WORK/alsoft.conf"
  rm -f "$OUT/$name-effects.wav" "$OUT/$name-pulse.wav" "$OUT/$name-trace.txt"
  local rec=""
  if [ "${RECORD:-0}" = 1 ]; then
    parecord -d cap.monitor --file-format=wav "$OUT/$name-pulse.wav" &
    rec=$!
    PIDS+=("$rec")
  fi
  ALSOFT_DRIVERS=${DRIVERS:-wave} ALSOFT_CONF=$WORK/alsoft.conf \
    TINSELGROVE_SOUND_TRACE=$OUT/$name-trace.txt \
    "$EXE" --data "$DATA" --window 1280x720 --seed 7 "$@" > "$WORK/$name.log" 2>&1 &
  local prog=$!
  sleep "$seconds"
  # The recording ends first: a program that stops mid-tune is no stutter.
  if [ -n "$rec" ]; then
    kill -TERM "$rec" 2>/dev/null || true
    wait "$rec" || true
  fi
  kill -TERM "$prog" 2>/dev/null || true
  wait "$prog" || true
}

spectrogram() { # wav, title
  [ -s "$1" ] && sox "$1" -n remix - spectrogram -x 1200 -y 257 -t "$2" -o "${1%.wav}.png" 2>/dev/null || true
}

echo "Captures and figures in $OUT"

# 1. The whole mix: effects by the wave writer, carols (the medley, tune 56) through PulseAudio.
RECORD=1 run mix "$MIX_S" --sound --music --tune 56
check carols-gaps $ANALYSE gaps "$OUT/mix-pulse.wav" --min-seconds $((MIX_S / 2))
check mix $ANALYSE mix "$OUT/mix-effects.wav" "$OUT/mix-pulse.wav" --max-correlation 0.9
spectrogram "$OUT/mix-effects.wav" "effects"
spectrogram "$OUT/mix-pulse.wav" "carols"

# 2. The bells alone: level over the run against the file, and the balance against the team.
TINSELGROVE_SOUND_ONLY=bells run bells "$BELLS_S" --sound --no-music
check bells-level $ANALYSE level "$OUT/bells-effects.wav" "$DATA/bells.wav" \
  --min-db -35 --min-share "$BELLS_SHARE" --timeline
check bells-pan $ANALYSE pan "$OUT/bells-effects.wav" "$OUT/bells-trace.txt"
spectrogram "$OUT/bells-effects.wav" "bells"

# 3. The voice alone: every ho-ho-ho in the run.
TINSELGROVE_SOUND_ONLY=voice run voice "$VOICE_S" --sound --no-music
check voices $ANALYSE voices "$OUT/voice-effects.wav" "$DATA/hohoho.wav" "$OUT/voice-trace.txt"
spectrogram "$OUT/voice-effects.wav" "voice"

# 4. The wind alone through PulseAudio: the effects' own stream must not stutter either.
TINSELGROVE_SOUND_ONLY=wind DRIVERS=pulse RECORD=1 run wind "$WIND_S" --sound --no-music
check effects-gaps $ANALYSE gaps "$OUT/wind-pulse.wav" --min-seconds $((WIND_S / 2))
check wind-level $ANALYSE level "$OUT/wind-pulse.wav" "$DATA/wind.wav" --min-db -30 --min-share 95
spectrogram "$OUT/wind-pulse.wav" "wind"

if [ "$FAILED" = 1 ]; then
  echo "sound capture: FAILED (figures in $OUT)"
  exit 1
fi
echo "sound capture: all checks passed"
