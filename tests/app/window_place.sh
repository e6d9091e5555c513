#!/usr/bin/env bash
# The window's place and size with real input, with or without a window
# manager (openbox):
# - fullscreen and back (F11, Esc, the strip's button) gives the window
#   back its place and size, with its frame on the screen;
# - at a key stop every key is the movie's (Esc, F11, F1, Ctrl+O open or
#   leave nothing) and the way out of fullscreen is the strip's button, which
#   fullscreen always shows;
# - at a text stop F11, Esc, F1 and Ctrl+O act as everywhere else;
# - zoomed in step by step, the window never grows past the screen.
# Every wait is on a condition.
# Usage: window_place.sh BUILD_DIR [openbox]
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"
wm=${2:-}

"$build/tv-make-sample" --keys "$work/keys.udm"
# The strip off by the learner's choice: the window is the movie's size.
mkdir -p "$XDG_CONFIG_HOME/tutorvane"
printf '[view]\ncontrolStrip=false\n' >"$XDG_CONFIG_HOME/tutorvane/tutorvane.ini"
screen_w=640 screen_h=480
start_xvfb ${screen_w}x${screen_h}
if [ "$wm" = openbox ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed"; exit 1; }
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null || true; cleanup' EXIT
  for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start"; exit 1; }
fi

cd "$work"
"$build/tutorvane" --scale 1 "$work/keys.udm" >"$work/player.log" 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --pid "$player" --class tutorvane | head -n 1)
xdotool windowfocus --sync "$win"

fail() { echo "${wm:-no window manager}: $1"; cat "$work/player.log"; exit 1; }
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
wait_for() {
  for _ in $(seq 200); do
    [ "$(pixel "$1" "$2")" = "#$3" ] && return 0
    sleep 0.1
  done
  fail "pixel ($1, $2) is $(pixel "$1" "$2"), expected #$3 ($4)"
}
# The client area on the screen: x y width height.
place() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
wait_place() {
  for _ in $(seq 200); do
    [ "$(place)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the window is at $(place), expected $1 ($2)"
}
# What the frame adds on each side: left right top bottom (zeros without one).
extents() {
  local e
  e=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$e" ]; then echo "${e//,/ }"; else echo 0 0 0 0; fi
}
# Waits until the frame (or the window without one) lies whole on the screen.
on_screen() {
  local x y w h l r t b
  for _ in $(seq 100); do
    read -r x y w h < <(place)
    read -r l r t b < <(extents)
    [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le $screen_w ] &&
      [ $((y + h + b)) -le $screen_h ] && return 0
    sleep 0.1
  done
  fail "$1: the window at $x $y ${w}x$h (frame $l $r $t $b) is not whole on the ${screen_w}x$screen_h screen"
}
no_window_named() {
  if xdotool search --name "$1" >/dev/null 2>&1; then fail "a window '$1' opened: $2"; fi
}

# Settled where it opened, then moved somewhere else by the learner.
for _ in $(seq 200); do read -r _ _ w h < <(place); [ "$w" = 200 ] && [ "$h" = 120 ] && break; sleep 0.1; done
wait_for 20 20 00C000 "the first slide playing"
xdotool windowmove "$win" 150 90
for _ in $(seq 200); do
  before=$(place)
  read -r x y _ _ <<<"$before"
  [ "$x" != 0 ] && [ "$y" != 0 ] && [ "$(place)" = "$before" ] && [ "$(extents)" != "0 0 0 0" -o -z "$wm" ] && break
  sleep 0.1
done
on_screen "moved"
before=$(place)
fullscreen="0 0 $screen_w $screen_h"

# F11 and Esc.
xdotool key F11
wait_place "$fullscreen" "fullscreen"
xdotool key Escape
wait_place "$before" "back from fullscreen by Esc"
on_screen "back from fullscreen by Esc"

# At the key stop: fullscreen with the strip along the bottom (factor 3.2:
# the movie 640x384 at (0, 32) above the 32-pixel strip).
xdotool key F11
wait_place "$fullscreen" "fullscreen"
xdotool key Right
wait_for 64 96 FFFFFF "the key stop waiting, fullscreen"
xdotool key Escape F11 F1 ctrl+o
# The strip's last button leaves fullscreen.
xdotool mousemove --window "$win" $((screen_w - 2 - 14)) $((screen_h - 16)) click 1
wait_place "$before" "back from fullscreen by the strip's button at the key stop"
on_screen "back from fullscreen by the strip's button"
no_window_named '^Keys$' "F1 at a key stop is the movie's"
no_window_named '^Open a tutorial$' "Ctrl+O at a key stop is the movie's"
wait_for 20 20 FFFFFF "the key stop still waiting"
xdotool mousemove --window "$win" 100 100
xdotool key space
wait_for 120 25 FFFF00 "Space answered the key stop"

# At the text stop the window's keys act.
wait_for 30 56 FFFFFF "the text field"
xdotool key F11
wait_place "$fullscreen" "F11 at the text stop"
xdotool key Escape
wait_place "$before" "Esc at the text stop"
xdotool key F1
keys=$(timeout 20 xdotool search --sync --name '^Keys$' | head -n 1) || fail "F1 at the text stop shows no keys"
xdotool windowclose "$keys" 2>/dev/null || xdotool windowkill "$keys"
xdotool key ctrl+o
dialog=$(timeout 20 xdotool search --sync --name '^Open a tutorial$' | head -n 1) || fail "Ctrl+O at the text stop opens nothing"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
for _ in $(seq 200); do xdotool search --name '^Open a tutorial$' >/dev/null 2>&1 || break; sleep 0.1; done
no_window_named '^Open a tutorial$' "Esc in the open dialog closes it"
xdotool windowfocus --sync "$win"
xdotool type abc
xdotool key Return
wait_for 120 25 00FFFF "the typed answer taken"
wait_for 100 100 C02020 "the last slide"

# Zoomed in step by step: 1.25, 1.5, 2 and 3 fit the screen; at 4 the
# picture (800x480) does not, and the window stays on the screen.
for size in 250x150 300x180 400x240 600x360; do
  xdotool key ctrl+plus
  for _ in $(seq 200); do read -r _ _ w h < <(place); [ "${w}x$h" = "$size" ] && break; sleep 0.1; done
  [ "${w}x$h" = "$size" ] || fail "zoomed in: the window is ${w}x$h, expected $size"
  on_screen "zoomed in to $size"
done
xdotool key ctrl+plus
for _ in $(seq 200); do read -r _ _ w h < <(place); [ "$w" != 600 ] && break; sleep 0.1; done
[ "$w" != 600 ] || fail "zoomed in to 4: the window stayed 600 wide"
on_screen "zoomed in to 4"

xdotool key ctrl+q
for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
rc=0
wait "$player" || rc=$?
player=
[ "$rc" = 0 ] || fail "the player ended with $rc"
echo "${wm:-no window manager}: fullscreen round trips keep the place; keys at key and text stops; zoom stays on the screen"
