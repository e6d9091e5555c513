#!/usr/bin/env bash
# A text field over the movie: the desktop player's real window, with the
# learner's answer typed into its field by X key events, shows pixel for
# pixel what the headless renderer writes for the same frame with the same
# text typed by its script: the field's frame (the focused look of the field
# that has the keys), its font, its height and the text. The caret blinks in
# the window and is left out of a rendered frame, so the window is taken
# until it shows the field between two blinks. With a factor, the window at
# that view against render --scale.
# Usage: window_field_matches_render.sh BUILD_DIR [FACTOR]
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

cat >"$work/movie.json" <<'JSON'
{
  "movie": {"width": 300, "height": 200, "background": "#204080"},
  "slides": [
    {"frames": 100000, "objects": [
      {"kind": "text-area", "rect": [40, 60, 150, 16], "frames": [0, 100000], "text": "Report", "mode": 1}
    ]}
  ]
}
JSON
"$build/tutorvane-tool" build "$work/movie.json" -o "$work/field.udm"
echo "@3 type Hello" >"$work/script.txt"
scale=${2:-1}
expected=$(python3 -c "import sys; f = float(sys.argv[1]); print(f'{round(300 * f)}x{round(200 * f)}')" "$scale")
"$build/tutorvane-tool" render "$work/field.udm" --ticks 20 --script "$work/script.txt" --frames "$work/frames" \
  --at 20 --scale "$scale"

start_xvfb 1024x768

cd "$work"
"$build/tutorvane" --scale "$scale" "$work/field.udm" >/dev/null 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
xdotool mousemove 1000 700
for _ in $(seq 50); do
  import -window "$win" "$work/shot.png" 2>/dev/null && [ "$(identify -format %wx%h "$work/shot.png")" = "$expected" ] && break
  sleep 0.1
done
size=$(identify -format %wx%h "$work/shot.png")
[ "$size" = "$expected" ] || { echo "window client area is $size, expected $expected"; exit 1; }
# The window takes the keyboard as a window manager would give it, and its
# field, focused when it opened, gets the keys.
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool type --delay 50 Hello
sleep 0.3
best=
for _ in $(seq 40); do
  import -window "$win" "$work/shot.png"
  diff=$(compare -metric AE "$work/shot.png" "$work/frames/tick-000020.png" null: 2>&1 || true)
  [ "$diff" = 0 ] && { echo "pixels that differ: 0"; exit 0; }
  if [ -z "$best" ] || [ "$diff" -lt "$best" ] 2>/dev/null; then best=$diff; fi
  sleep 0.05
done
echo "the window never showed the rendered frame; the fewest pixels that differ: $best"
exit 1
