#!/usr/bin/env bash
# Checks a built package as a user would meet it, on this (throw-away, root) system:
#   bash scripts/package-check.sh dist/tinselgrove_VERSION_ARCH.deb
# lintian (no error, no warning), `apt-get install ./PKG.deb`, the installed program headless,
# mate-screensaver and xsecurelock each drawing it on Xvfb, then purge: nothing of the package
# may stay except what Debian policy leaves (files users made in their home folders).
set -euo pipefail
DEB=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "package-check: run as root (it installs and removes)" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive
WORK=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
say() { echo "package-check: $*"; }
fail() { echo "package-check: FAILED: $*" >&2; exit 1; }

# The front-ends and the tools this check drives.
need=(lintian xvfb x11-apps x11-xserver-utils dbus mate-screensaver xsecurelock xscreensaver)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

say "lintian"
lintian --fail-on error,warning --info "$DEB"

say "apt-get install"
apt-get install -y -qq "$DEB" >/dev/null
[ -x /usr/bin/tinselgrove ] || fail "no /usr/bin/tinselgrove"
[ "$(readlink /usr/libexec/xscreensaver/tinselgrove)" = "../../bin/tinselgrove" ] ||
  fail "the hack is not a link to the program on PATH"
for f in /usr/share/xscreensaver/config/tinselgrove.xml /usr/share/man/man6/tinselgrove.6x.gz \
         /usr/libexec/tinselgrove/tinselgrove-config \
         /usr/share/applications/tinselgrove.desktop \
         /usr/share/applications/screensavers/tinselgrove.desktop \
         /usr/share/icons/hicolor/scalable/apps/tinselgrove.svg \
         /usr/share/icons/hicolor/48x48/apps/tinselgrove.png /usr/share/tinselgrove/c.qpk; do
  [ -e "$f" ] || fail "missing $f"
done
dpkg -L tinselgrove | sort > "$WORK/files"

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" ALSOFT_DRIVERS=null \
       SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"

say "headless snapshot from PATH"
(cd "$WORK" && tinselgrove --snapshot "$WORK/snap.png" --size 320x240 --at 5 --seed 3)
# A picture of the scene is tens of kilobytes; a blank one compresses to almost nothing.
[ "$(stat -c %s "$WORK/snap.png")" -gt 20000 ] || fail "the snapshot shows no scene"

# Distinct colours on the whole X screen, read back from the server.
screen_colours() {
  xwd -root -silent -display "$DISPLAY" | tail -c $((320 * 240 * 4)) |
    od -An -v -tx4 -w4 | sort -u | wc -l
}
wait_for_scene() { # $1: what draws
  for _ in $(seq 60); do
    sleep 0.5
    [ "$(screen_colours)" -gt 200 ] && { say "$1 draws ($(screen_colours) colours)"; return 0; }
  done
  fail "$1: the screen shows no scene ($(screen_colours) colours)"
}
# The program's copies started for this check (others may run on a shared machine).
our_programs() {
  for p in $(pgrep -x tinselgrove); do
    { tr '\0' '\n' < "/proc/$p/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$p"
  done
  return 0
}
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset 3> "$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"

say "mate-screensaver"
cat > "$WORK/mate.sh" <<'MATE'
set -eu
export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=MATE
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-tinselgrove']"
gsettings set org.mate.screensaver lock-enabled false
mate-screensaver --no-daemon > "$HOME/mate.log" 2>&1 &
for _ in $(seq 50); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.2; done
mate-screensaver-command --activate
"$@"
mate-screensaver-command --deactivate
sleep 1
mate-screensaver-command --exit || true
MATE
export -f screen_colours wait_for_scene say fail our_programs
dbus-run-session -- bash "$WORK/mate.sh" bash -c 'wait_for_scene mate-screensaver'
sleep 1
[ -z "$(our_programs)" ] || fail "mate-screensaver left the program running"

say "xsecurelock with its XScreenSaver saver module"
# The module runs the hacks named in ~/.xscreensaver from XScreenSaver's hack folder.
printf 'mode: one\nselected: 0\nprograms: GL: tinselgrove --root \\n\n' > "$HOME/.xscreensaver"
XSECURELOCK_SAVER=saver_xscreensaver XSECURELOCK_XSCREENSAVER_PATH=/usr/libexec/xscreensaver \
  XSECURELOCK_NO_COMPOSITE=1 XSECURELOCK_AUTH=auth_x11 xsecurelock > "$WORK/xsl.log" 2>&1 &
XSL=$!
wait_for_scene xsecurelock
[ -n "$(our_programs)" ] || fail "xsecurelock does not run the program"
kill "$XSL"
wait "$XSL" 2>/dev/null || true
sleep 1
[ -z "$(our_programs)" ] || fail "xsecurelock left the program running"

say "apt-get purge"
apt-get purge -y -qq tinselgrove >/dev/null
left=()
while read -r f; do
  [ -d "$f" ] && continue # folders shared with other packages (usr/share/icons/...) stay
  [ -e "$f" ] || [ -L "$f" ] && left+=("$f")
done < "$WORK/files"
for d in /usr/share/tinselgrove /usr/share/doc/tinselgrove; do [ -e "$d" ] && left+=("$d"); done
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
# What stays by policy: what the user's runs wrote under their home folder.
say "kept by policy: $(cd "$HOME" && find . -type f -path './.config/tinselgrove/*' | tr '\n' ' ')"
say "all checks passed"
