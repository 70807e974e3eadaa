#!/usr/bin/env bash
# Builds the Debian package from the committed tree plus the working copy's changes:
#   bash scripts/package.sh [OUTDIR]      (default: dist/)
# The sources are copied to a scratch folder (the build never writes into the worktree), the
# build dependencies are installed, and dpkg-buildpackage writes tinselgrove_VERSION_ARCH.deb
# into OUTDIR.  The test suite is not run by the package build (debian/rules skips it), and no
# debug-symbol package is made.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-dist}")
mkdir -p "$OUT"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! command -v dpkg-checkbuilddeps >/dev/null; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
fi
# Whatever debian/control's Build-Depends lists and is missing (versions dropped: bookworm's
# own packages satisfy them).
missing=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p' |
          sed 's/([^)]*)//g; s/|[^ ]*//g') || true
if [ -n "$missing" ]; then
  echo "Installing build dependencies: $missing"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
SRC="$SCRATCH/tinselgrove"
mkdir -p "$SRC"
# Tracked and new (not ignored) files that exist: no build trees, no earlier packages.
git ls-files -z --cached --others --exclude-standard | grep -zv '^dist/' |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -C . --null -T - -cf - | tar -C "$SRC" -xf -

(cd "$SRC" && DEB_BUILD_OPTIONS="nocheck noddebs ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -us -uc -b -j"$(nproc)")
cp "$SCRATCH"/*.deb "$OUT"/
ls "$OUT"/tinselgrove_*.deb
