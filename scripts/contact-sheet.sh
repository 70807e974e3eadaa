#!/usr/bin/env bash
# Renders the film's contact sheet headless: one picture for each change of view over the
# first five minutes of one seed, each labelled with its view and the time of the change, into
# docs/contact-sheet.png (or the file given).  Builds first when the program is missing;
# installs ImageMagick (for the montage) when it is missing.
#   bash scripts/contact-sheet.sh [OUT.png]     SEED=3 MINUTES=5 to change the run
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/contact-sheet.png}
seed=${SEED:-3}
seconds=$((${MINUTES:-5} * 60))
program=${TG_BUILD_DIR:-build}/src/host/tinselgrove
[ -x "$program" ] || bash scripts/build.sh
if ! command -v montage >/dev/null; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get install -y -qq --no-install-recommends imagemagick
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The stored preferences stay out of it: the sheet shows the defaults.
export XDG_CONFIG_HOME=$work/config

# The views and the veil's comings and goings, a line each on standard output (the picture
# at the end is not used).
TINSELGROVE_VIEW_REPORT=1 "$program" --snapshot "$work/end.png" --at "$seconds" --seed "$seed" \
    --size 64x48 | grep -E '^(view|veil) ' >"$work/report.txt"

# For each view "name start picture-time": one second in, or the first whole second after
# that at which the veil is down (it darkens the whole picture), while the view lasts.
awk -v end="$seconds" '
    $1 == "view" { n++; name[n] = $2; start[n] = $4 }
    $1 == "veil" { v++; kind[v] = $2; when[v] = $4 }
    function veiled(t,   k, up) {
        up = 0
        for (k = 1; k <= v && when[k] <= t; k++) up = (kind[k] == "on")
        return up
    }
    END {
        for (i = 1; i <= n; i++) {
            stop = (i < n) ? start[i + 1] : end
            pick = start[i] + 1
            for (t = pick; t < stop - 0.5; t += 1)
                if (!veiled(t)) { pick = t; break }
            if (pick > end) pick = end
            print name[i], start[i], pick
        }
    }' "$work/report.txt" >"$work/views.txt"

args=()
i=0
while read -r name at t; do
    shot=$(printf '%s/%03d.png' "$work" "$i")
    "$program" --snapshot "$shot" --at "$t" --seed "$seed" --size 384x216 >/dev/null
    args+=(-label "$(printf '%s  %.0f s' "$name" "$at")" "$shot")
    i=$((i + 1))
done <"$work/views.txt"

montage "${args[@]}" -tile 4x -geometry +6+6 -background '#1a1a24' -fill white \
    -font DejaVu-Sans -pointsize 15 "$out"
echo "contact sheet of $i views (seed $seed, $seconds s): $out"
