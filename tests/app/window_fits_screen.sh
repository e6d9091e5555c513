#!/usr/bin/env bash
# A 1920x1080 movie on a 1366x768 screen opens whole and on screen: at the
# largest zoom step that fits (2/3: 1280x720), centred in the screen.
# Usage: window_fits_screen.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --large "$work/large.udm"
start_xvfb 1366x768
cd "$work"
"$build/tutorvane" "$work/large.udm" >/dev/null 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
for _ in $(seq 100); do
  geometry=$(xdotool getwindowgeometry "$win")
  echo "$geometry" | grep -q 'Geometry: 1280x720' && break
  sleep 0.1
done
echo "$geometry"
echo "$geometry" | grep -q 'Geometry: 1280x720'
# Centred, and whole on the screen.
read -r x y < <(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
[ "$x" -ge 42 ] && [ "$x" -le 43 ] && [ "$y" -ge 23 ] && [ "$y" -le 24 ]
# The picture fills the window: its corners show the movie's background.
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
for _ in $(seq 50); do [ "$(pixel 1279 719)" = "#336699" ] && break; sleep 0.1; done
[ "$(pixel 0 0)" = "#336699" ] && [ "$(pixel 1279 719)" = "#336699" ]
