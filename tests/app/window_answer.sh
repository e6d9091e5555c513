#!/usr/bin/env bash
# A learner answers in the real window: X input events from xdotool reach the
# player, a wrong click shows the error message, the right click the success
# message, and the movie goes on; then, in a second movie, a click, a double
# click and a typed answer (the field focused by a click, Enter to end)
# answer three stop points in a row. Every wait is on a condition. With a
# view (a factor, or "fullscreen") the same answers are given on the scaled
# picture.
# Usage: window_answer.sh BUILD_DIR [FACTOR | fullscreen]
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --click "$work/click.udm"
"$build/tv-make-sample" --answers "$work/answers.udm"
start_xvfb 1024x768

view=${2:-1}
case "$view" in
  # The movie is 200x120: fullscreen on 1024x768 shows it at the largest factor, 4.
  fullscreen) args=(--fullscreen); scale=4 ;;
  *) args=(--scale "$view"); scale=$view ;;
esac
cd "$work"
# Starts the player on a movie and waits for its window.
start() {
  "$build/tutorvane" "${args[@]}" "$1" >/dev/null 2>&1 &
  player=$!
  win=$(timeout 20 xdotool search --sync --pid "$player" --class tutorvane | head -n 1)
}
start "$work/click.udm"
# Where the movie's point (x, y) is shown in the window: at the factor, and
# fullscreen centred on the 1024x768 screen.
at() {
  python3 - "$1" "$2" "$scale" "$view" <<'PY'
import sys
x, y, f, view = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
ox = (1024 - round(200 * f)) // 2 if view == "fullscreen" else 0
oy = (768 - round(120 * f)) // 2 if view == "fullscreen" else 0
print(int(ox + (x + 0.5) * f), int(oy + (y + 0.5) * f))
PY
}

# The colour of a window pixel as rrggbb.
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# Waits until pixel (x, y) has the colour, for at most 15 s.
# The movie's pixel (x, y) as shown in the window.
wait_for() {
  read -r wx wy < <(at "$1" "$2")
  for _ in $(seq 150); do
    [ "$(pixel "$wx" "$wy")" = "#$3" ] && return 0
    sleep 0.1
  done
  echo "pixel ($1, $2), in the window ($wx, $wy), is $(pixel "$wx" "$wy"), expected #$3 ($4)"
  return 1
}
click() {
  read -r wx wy < <(at "$1" "$2")
  xdotool mousemove --window "$win" "$wx" "$wy" click 1
}
# Two presses well inside the player's double-click time.
double_click() {
  read -r wx wy < <(at "$1" "$2")
  xdotool mousemove --window "$win" "$wx" "$wy" click --repeat 2 --delay 60 1
}

wait_for 150 100 2040C0 "the first slide"
click 180 100   # beside the click area: wrong
wait_for 120 25 FFFF00 "the error message"
wait_for 120 25 2040C0 "the error message ending"
click 50 40     # inside: right
wait_for 120 25 00C000 "the success message"
wait_for 150 100 C02020 "the next slide"
kill "$player"; wait "$player" 2>/dev/null || true

start "$work/answers.udm"
wait_for 150 100 2040C0 "the click's slide"
click 50 40
wait_for 120 25 00C000 "the click's success message"
wait_for 60 100 204020 "the double click's slide"
double_click 150 80
wait_for 120 25 00FFFF "the double click's success message"
wait_for 150 100 404040 "the typing's slide"
click 60 56     # into the text field
xdotool type --window "$win" abc
xdotool key --window "$win" Return
wait_for 120 25 FF00FF "the typed answer's success message"
wait_for 150 100 C02020 "the last slide"
echo "answered wrong, then right, then by a click, a double click and typing, and the movie went on (view $view)"
