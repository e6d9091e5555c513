#!/usr/bin/env bash
# The desktop player in a real X window shows, pixel for pixel, what the
# headless renderer writes for the same frame of a still movie; with a SWF
# file, of the still movie with a Flash clip object showing it; with a
# factor, the window at that view against render --scale.
# Usage: window_matches_render.sh BUILD_DIR [SWF | -] [FACTOR]
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

if [ $# -ge 2 ] && [ "$2" != - ]; then
  "$build/tv-make-sample" --clip "$2" "$work/still.udm"
else
  "$build/tv-make-sample" --still "$work/still.udm"
fi
scale=${3:-1}
expected=$(python3 -c "import sys; f = float(sys.argv[1]); print(f'{round(300 * f)}x{round(200 * f)}')" "$scale")
"$build/tutorvane-tool" render "$work/still.udm" --ticks 20 --frames "$work/frames" --at 20 --scale "$scale"

start_xvfb 1024x768

cd "$work"
"$build/tutorvane" --scale "$scale" "$work/still.udm" >/dev/null 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
# Keep the pointer away from the window, then let a few frames be painted.
xdotool mousemove 1000 700
for _ in $(seq 50); do
  import -window "$win" "$work/shot.png" 2>/dev/null && [ "$(identify -format %wx%h "$work/shot.png")" = "$expected" ] && break
  sleep 0.1
done
sleep 0.3
import -window "$win" "$work/shot.png"
size=$(identify -format %wx%h "$work/shot.png")
[ "$size" = "$expected" ] || { echo "window client area is $size, expected $expected"; exit 1; }
diff=$(compare -metric AE "$work/shot.png" "$work/frames/tick-000020.png" null: 2>&1 || true)
echo "pixels that differ: $diff"
[ "$diff" = 0 ]
