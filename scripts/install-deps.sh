#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Idempotent: packages already present are skipped, apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libxrandr-dev
  libegl-dev libgl-dev libglu1-mesa-dev libegl-mesa0 libgl1-mesa-dri
  libopenal-dev libopenal1 libsndfile1-dev
  libfluidsynth-dev fluid-soundfont-gm
  libjpeg62-turbo-dev libpng-dev libfreetype-dev fonts-dejavu-core
  libglib2.0-dev libgtk-3-dev
  xvfb xauth x11-utils libxml2-utils libxtst-dev
  pulseaudio pulseaudio-utils sox python3-numpy
  libasound2-dev xscreensaver openbox procps
  libwayland-dev weston desktop-file-utils appstream
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xdotool
  xscreensaver-gl
  dbus-x11 dbus-bin
)
# Only scripts/bench.sh asks for these (--bench): XScreenSaver's GL hacks to compare against
# (atlantis and sproingies are in -extra) and the tool that times a run.
BENCH_PACKAGES=(xscreensaver-gl xscreensaver-gl-extra time rss-glx)
if [ "${1:-}" = "--bench" ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
