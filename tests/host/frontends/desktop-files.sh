#!/usr/bin/env bash
# The menu entry, mate-screensaver's entry and the AppStream metainfo, as installed: each passes
# its validator, the screensaver entry names the installed hack, the menu entry's command finds
# the installed dialog program, and every screenshot the metainfo lists is one of the pictures
# in docs/.
# usage: desktop-files.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
CMAKE=$1 BUILD=$2 SRC=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
"$CMAKE" --install "$BUILD" --prefix "$WORK/usr" > "$WORK/install.log"
share=$WORK/usr/share
desktop-file-validate "$share/applications/tinselgrove.desktop"
# The screensaver category is mate-screensaver's own; the validator only hints about it.
desktop-file-validate "$share/applications/screensavers/tinselgrove.desktop" | grep -v "hint:" &&
  fail "mate-screensaver's entry does not validate"
# By its full path in the configured prefix: mate-screensaver does not search PATH.
grep -qx "Exec=/.*/libexec/xscreensaver/tinselgrove --root" \
  "$share/applications/screensavers/tinselgrove.desktop" || fail "the entry does not name the hack"
grep -qx "Exec=tinselgrove --config" "$share/applications/tinselgrove.desktop" ||
  fail "the menu entry does not open the settings dialog"
# The installed program finds the installed dialog program (with no display, the dialog says so).
[ -x "$WORK/usr/libexec/tinselgrove/tinselgrove-config" ] || fail "no dialog program in libexec"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/usr/bin/tinselgrove" --config 2> "$WORK/config.err" ||
  status=$?
[ "$status" -eq 1 ] && grep -q "cannot open a display for the settings dialog" "$WORK/config.err" ||
  fail "the installed --config did not run the dialog program: $(cat "$WORK/config.err")"
meta=$(ls "$share"/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$meta"
grep -q "<launchable type=\"desktop-id\">tinselgrove.desktop</launchable>" "$meta" ||
  fail "the metainfo does not launch the menu entry"
shots=$(sed -n 's|.*<image>.*/docs/\([^<]*\)</image>.*|\1|p' "$meta")
[ -n "$shots" ] || fail "no screenshots"
for s in $shots; do [ -f "$SRC/docs/$s" ] || fail "screenshot $s is not in docs/"; done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$share/icons/hicolor/${size}x${size}/apps/tinselgrove.png" ] || fail "no ${size}px icon"
done
[ -f "$share/icons/hicolor/scalable/apps/tinselgrove.svg" ] || fail "no scalable icon"
echo "desktop files: all checks passed"
