#!/usr/bin/env bash
# The player's window carries the Tutorvane icon: the window manager's icon
# property holds the committed 16x16 picture, pixel for pixel (up to the
# rounding of Qt's premultiplied alpha).
# Usage: window_icon.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../app/window-common.sh" "$1"
source=$(cd "$2" && pwd)

"$build/tv-make-sample" --still "$work/still.udm"
start_xvfb 1024x768

SDL_AUDIODRIVER=dummy "$build/tutorvane" "$work/still.udm" >"$work/player.log" 2>&1 &
player=$!
win=$(timeout 60 xdotool search --sync --class tutorvane | head -n 1)
# The property as 32-bit numbers: width, height, then ARGB pixels, per size.
for _ in $(seq 50); do
  xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/prop" 2>/dev/null
  grep -q '= [0-9]' "$work/prop" && break
  sleep 0.1
done
sed 's/^[^=]*= *//' "$work/prop" | tr -d ' ' | tr ',' '\n' >"$work/values"
awk 'NR == FNR { v[NR] = $1; n = NR; next }
     END { p = 1
           while (p + 1 <= n) { w = v[p]; h = v[p + 1]
                                if (w == 16 && h == 16) { for (i = 0; i < 256; i++) print v[p + 2 + i]; exit }
                                p += 2 + w * h } }' "$work/values" /dev/null >"$work/window16"
[ "$(wc -l <"$work/window16")" = 256 ] || { echo "the window has no 16x16 icon"; head -c 300 "$work/prop"; cat "$work/player.log"; exit 1; }
# The committed picture as the same ARGB numbers.
stream -map rgba -storage-type char "$source/packaging/icons/tutorvane-16.png" - | od -An -tu1 -v |
  tr -s ' ' '\n' | sed '/^$/d' |
  awk '{ c[NR % 4] = $1 } NR % 4 == 0 { printf "%.0f\n", c[0] * 16777216 + c[1] * 65536 + c[2] * 256 + c[3] }' >"$work/png16"
# Alpha within 2; colours within 2 where the pixel is not nearly transparent.
paste "$work/window16" "$work/png16" | awk '
  { a1 = int($1 / 16777216) % 256; a2 = int($2 / 16777216) % 256; d = a1 - a2; if (d < 0) d = -d
    if (d > 2) bad++
    else if (a2 >= 32) for (s = 0; s < 24; s += 8) { x = int($1 / 2 ^ s) % 256 - int($2 / 2 ^ s) % 256
                                                    if (x > 2 || x < -2) { bad++; break } } }
  END { print "pixels of the 16x16 window icon unlike the committed one: " bad + 0; exit bad > 0 }'
