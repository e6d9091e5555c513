#!/usr/bin/env bash
# Opening in the real window: with no movie the open page shows (not an
# error box over an empty window); Ctrl+O's file dialog opens a movie there,
# and again while one plays, replacing it. Every wait is on a condition.
# Usage: window_open.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

mkdir "$work/empty"
"$build/tv-make-sample" --keys "$work/keys.udm"
"$build/tv-make-sample" --still "$work/still.udm"
start_xvfb 1024x768

cd "$work/empty"
"$build/tutorvane" --scale 1 >"$work/player.log" 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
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
# Opens the movie through Ctrl+O and the file dialog's name field.
open_by_dialog() {
  xdotool windowfocus --sync "$win"
  xdotool key ctrl+o
  local dialog
  dialog=$(timeout 20 xdotool search --sync --name '^Open a tutorial$' | head -n 1)
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 20 "$1"
  xdotool key Return
}

for _ in $(seq 100); do [ -n "$(size)" ] && break; sleep 0.1; done
read -r w h < <(size | tr x ' ')
if [ "$w" -lt 406 ] || [ "$h" -lt 233 ]; then echo "the open page is $w x $h"; exit 1; fi
open_by_dialog "$work/keys.udm"
wait_size 200x120 "the movie chosen on the open page"
# No error box came up at the start, long since.
if xdotool search --onlyvisible --name 'Tutorvane Player' | grep -qv "^$win$"; then
  echo "a second window (an error box) opened beside the open page"; exit 1
fi
open_by_dialog "$work/still.udm"
wait_size 300x200 "the movie chosen while another played"
xdotool key ctrl+q
timeout 30 tail --pid="$player" -f /dev/null
rc=0
wait "$player" || rc=$?
player=
if [ "$rc" != 0 ]; then echo "the player ended with $rc:"; cat "$work/player.log"; exit 1; fi
grep -q "still.udm" "$XDG_CONFIG_HOME/tutorvane/tutorvane.ini" || { echo "the movies opened are not remembered"; exit 1; }
echo "the open page, Ctrl+O there and while a movie plays, the movies remembered"
