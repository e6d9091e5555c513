#!/usr/bin/env bash
# The control strip in the real window: off until C turns it on, then under
# the movie, never over it; its pause, next, play, slide list and slide bar
# give the skin's commands (pause keeps the picture); a click on it leaves the typing in an open text
# field; fullscreen leaves room for it; the choice is remembered in the
# user's settings. Every wait is on a condition.
# Usage: window_strip.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --keys "$work/keys.udm"
start_xvfb 1024x768
cd "$work"

# The movie is 200x120; the strip is 32 pixels high, its square 28-pixel
# buttons after a 2-pixel margin: previous, play/pause, next, slide list,
# then the bar of slides up to the mute button, the volume and the fullscreen
# button (114 pixels).
strip_height=32
button() { echo $((2 + 28 * $1 + 14)) $((120 + strip_height / 2)); }

start() {
  # Each start is a first visit: the offer to continue where the last run
  # stopped would take a bar above the movie and change the window's size.
  rm -f "$XDG_CONFIG_HOME/tutorvane/resume.json"
  "$build/tutorvane" --scale 1 "$work/keys.udm" >"$work/player.log" 2>&1 &
  player=$!
  win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
  xdotool windowfocus --sync "$win"
}
quit() {
  xdotool key ctrl+q
  local rc=0
  timeout 30 tail --pid="$player" -f /dev/null || true
  wait "$player" || rc=$?
  player=
  if [ "$rc" != 0 ]; then echo "the player ended with $rc:"; cat "$work/player.log"; exit 1; fi
}
size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }
wait_size() {
  for _ in $(seq 200); do
    [ "$(size)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "the window is $(size), expected $1 ($2)"
  cat "$work/player.log"
  return 1
}
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# Waits until the movie's pixel (x, y) has the colour; the movie lies
# centred above the strip when the strip is the wider.
wait_for() {
  local ox=$(( ($(size | cut -dx -f1) - 200) / 2 ))
  for _ in $(seq 200); do
    [ "$(pixel $((ox + $1)) "$2")" = "#$3" ] && return 0
    sleep 0.1
  done
  echo "movie pixel ($1, $2) is $(pixel $((ox + $1)) "$2"), expected #$3 ($4)"
  cat "$work/player.log"
  return 1
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

start
wait_size 200x120 "no strip unless the learner asks: the movie's own size"
wait_for 20 20 00C000 "the first slide playing"
xdotool key c
for _ in $(seq 200); do [ "$(size | cut -dx -f2)" = 152 ] && break; sleep 0.1; done
width=$(size | cut -dx -f1)
[ "$(size)" = "${width}x152" ] && [ "$width" -ge 200 ] || { echo "with the strip the window is $(size)"; exit 1; }
# shellcheck disable=SC2046
click $(button 1)
for _ in $(seq 200); do [[ "$(xdotool getwindowname "$win")" == *" - Paused" ]] && break; sleep 0.1; done
[[ "$(xdotool getwindowname "$win")" == *" - Paused" ]] || { echo "the strip's pause: the title is $(xdotool getwindowname "$win")"; exit 1; }
wait_for 20 20 00C000 "the strip's pause: the picture stays"
click $(button 2)
wait_for 20 20 404040 "the strip's next, still paused: the key stop's slide"
click $(button 1)
wait_for 20 20 FFFFFF "the strip's play: the key stop playing"
xdotool key space
wait_for 120 25 FFFF00 "Space still answers the key stop with the strip on"
wait_for 30 56 FFFFFF "the text field"
# A click on the strip (its mute button) at the text stop: the typing still
# goes into the field.
click $((width - 114 + 14)) 136
xdotool type abc
xdotool key Return
wait_for 120 25 00FFFF "the typed answer's success message"
wait_for 100 100 C02020 "the last slide"

# The slide list: the first slide chosen by the keyboard.
click $(button 3)
list=$(timeout 20 xdotool search --sync --name '^Slides$' | head -n 1)
xdotool windowfocus --sync "$list"
xdotool key Home Return
wait_for 20 20 00C000 "the list's first slide, playing"
# The bar dragged from its second quarter to its right end: the last slide.
# Its track lies 2 pixels in from either side of the bar.
track_left=$((2 + 28 * 4 + 2)) track_right=$((width - 114 - 2))
quarter=$(( (track_right - track_left) / 4 ))
xdotool mousemove --window "$win" $((track_left + quarter + quarter / 2)) 136 mousedown 1
wait_for 100 100 404040 "the bar pressed: the second slide"
xdotool mousemove --window "$win" $((track_right - 1)) 136 mouseup 1
wait_for 100 100 C02020 "the bar dragged to its end: the last slide"

# Fullscreen: the movie as large as the screen allows above the strip
# (factor 4: 800x480 in 1024x736, at (112, 128)); the strip along the bottom.
xdotool key F11
wait_size 1024x768 "fullscreen"
for _ in $(seq 200); do [ "$(pixel 512 100)" = "#2040C0" ] && [ "$(pixel 194 210)" = "#C02020" ] && break; sleep 0.1; done
[ "$(pixel 194 210)" = "#C02020" ] || { echo "fullscreen: the movie is not at factor 4 above the strip"; exit 1; }
[ "$(pixel 512 604)" = "#C02020" ] && [ "$(pixel 512 612)" = "#2040C0" ] ||
  { echo "fullscreen: the movie's bottom is not at 608"; exit 1; }
[ "$(pixel 900 756)" != "#2040C0" ] && [ "$(pixel 900 756)" != "#C02020" ] || { echo "fullscreen: no strip at the bottom"; exit 1; }
xdotool key Escape
wait_size "${width}x152" "out of fullscreen, the strip still on"
quit

grep -q 'controlStrip=true' "$XDG_CONFIG_HOME/tutorvane/tutorvane.ini" || { echo "the setting is not saved"; exit 1; }
start
wait_size "${width}x152" "the strip remembered"
xdotool key c
wait_size 200x120 "the strip off again: the movie's own size"
quit
start
wait_size 200x120 "off remembered"
quit
echo "strip off by default; pause, next, play, list, bar; typing kept in the field; fullscreen; remembered"
