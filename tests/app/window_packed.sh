#!/usr/bin/env bash
# A tutorial packed by tutorvane-tool pack plays when started without
# arguments, from a folder without movie.udm: its window shows, pixel for
# pixel, what the headless renderer writes for the same frame of the movie.
# Usage: window_packed.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --still "$work/still.udm"
"$build/tutorvane-tool" pack "$work/still.udm" -o "$work/still-tutorial"
"$build/tutorvane-tool" render "$work/still.udm" --ticks 20 --frames "$work/frames" --at 20
rm "$work/still.udm"
mkdir "$work/empty"

start_xvfb 1024x768

cd "$work/empty"
"$work/still-tutorial" >"$work/player.log" 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
xdotool mousemove 1000 700
for _ in $(seq 50); do
  import -window "$win" "$work/shot.png" 2>/dev/null && [ "$(identify -format %wx%h "$work/shot.png")" = 300x200 ] && break
  sleep 0.1
done
sleep 0.3
import -window "$win" "$work/shot.png"
size=$(identify -format %wx%h "$work/shot.png")
[ "$size" = 300x200 ] || { echo "window client area is $size, expected 300x200"; cat "$work/player.log"; exit 1; }
diff=$(compare -metric AE "$work/shot.png" "$work/frames/tick-000020.png" null: 2>&1 || true)
echo "pixels that differ: $diff"
[ "$diff" = 0 ]
