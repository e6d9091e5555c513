#!/usr/bin/env bash
# The player's own keys in the real window, and the movie's answers before
# them: Space pauses (the picture stays, the title says so) and continues
# while the movie plays, Right goes to the next slide and plays on; at a key
# stop Space answers it; at a text field a click on the
# movie leaves the typing in the field; F11 and Esc, Ctrl+Plus and Ctrl+0;
# Ctrl+Q quits. Every wait is on a condition.
# Usage: window_keys.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --keys "$work/keys.udm"
start_xvfb 1024x768

cd "$work"
"$build/tutorvane" --scale 1 "$work/keys.udm" >"$work/player.log" 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
xdotool windowfocus --sync "$win"

pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# Waits until the window's pixel (x, y) has the colour, for at most 20 s.
wait_for() {
  for _ in $(seq 200); do
    [ "$(pixel "$1" "$2")" = "#$3" ] && return 0
    sleep 0.1
  done
  echo "pixel ($1, $2) is $(pixel "$1" "$2"), expected #$3 ($4)"
  cat "$work/player.log"
  return 1
}
title() { xdotool getwindowname "$win"; }
wait_title() {
  for _ in $(seq 200); do
    [[ "$(title)" == $1 ]] && return 0
    sleep 0.1
  done
  echo "the title is '$(title)', expected $1 ($2)"
  return 1
}
size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }
wait_size() {
  for _ in $(seq 200); do
    [ "$(size)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "the window is $(size), expected $1 ($2)"
  return 1
}

wait_for 20 20 00C000 "the first slide playing, its picture shown"
xdotool key space
wait_title "* - Paused" "paused"
[ "$(pixel 20 20)" = "#00C000" ] || { echo "paused: the picture is gone"; exit 1; }
xdotool key space
wait_title "keys - Tutorvane Player" "playing again"
wait_for 20 20 00C000 "playing again"
xdotool key Right
wait_for 20 20 FFFFFF "the next slide: the key stop playing"
xdotool key space
wait_for 120 25 FFFF00 "Space answered the key stop: its success message"
wait_for 100 100 204020 "the text slide"
wait_for 30 56 FFFFFF "the text field"
# A click on the movie beside the field: the typing still goes into it.
xdotool mousemove --window "$win" 150 100 click 1
xdotool type abc
xdotool key Return
wait_for 120 25 00FFFF "the typed answer's success message"
wait_for 100 100 C02020 "the last slide"
wait_size 200x120 "actual size"
xdotool key ctrl+plus
wait_size 250x150 "zoomed in a step"
xdotool key ctrl+0
wait_size 200x120 "actual size again"
xdotool key F11
wait_size 1024x768 "fullscreen"
xdotool key Escape
wait_size 200x120 "out of fullscreen"
xdotool key ctrl+q
for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$player" 2>/dev/null; then echo "Ctrl+Q did not quit"; exit 1; fi
rc=0
wait "$player" || rc=$?
player=
if [ "$rc" != 0 ]; then echo "the player ended with $rc:"; cat "$work/player.log"; exit 1; fi
echo "Space paused and continued, answered the key stop; typing stayed in the field; zoom, F11, Esc; Ctrl+Q quit"
