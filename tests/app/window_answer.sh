#!/usr/bin/env bash
# A learner answers in the real window: X input events from xdotool reach the
# player, a wrong click shows the error message, the right click the success
# message, and the movie goes on. Every wait is on a condition.
# Usage: window_answer.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
display=:$((200 + RANDOM % 100))
cleanup() {
  [ -n "${player:-}" ] && kill "$player" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tv-make-sample" --click "$work/click.udm"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
"$build/tutorvane" "$work/click.udm" >/dev/null 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)

# The colour of a window pixel as rrggbb.
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# Waits until pixel (x, y) has the colour, for at most 15 s.
wait_for() {
  for _ in $(seq 150); do
    [ "$(pixel "$1" "$2")" = "#$3" ] && return 0
    sleep 0.1
  done
  echo "pixel ($1, $2) is $(pixel "$1" "$2"), expected #$3 ($4)"
  return 1
}

wait_for 150 100 2040C0 "the first slide"
xdotool mousemove --window "$win" 180 100 click 1   # beside the click area: wrong
wait_for 120 25 FFFF00 "the error message"
wait_for 120 25 2040C0 "the error message ending"
xdotool mousemove --window "$win" 50 40 click 1     # inside: right
wait_for 120 25 00C000 "the success message"
wait_for 150 100 C02020 "the next slide"
echo "answered wrong, then right, and the movie went on"
