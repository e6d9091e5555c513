#!/usr/bin/env bash
# Results and resume in the real window. A scored movie that plays on its own
# (blue, green, red, grey slides, then the end) is left on its third slide
# with Ctrl+Q; opened again, the window grows by the offer to continue, above
# the movie, while play starts on the first slide below it; played to the end,
# its results come in a window of their own beside the player's, not over it,
# and the offer goes.
# With --results there is no offer, and the session is written at close (or
# said not to be, with exit code 1).
# Every wait is on a condition. Usage: window_results.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --scored "$work/scored.udm"
# A results file that cannot be written is said at once, before any window.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY "$build/tutorvane" --results "$work/no/such/results.json" "$work/scored.udm" \
  >/dev/null 2>"$work/err.txt" || code=$?
[ "$code" = 1 ] && [ "$(cat "$work/err.txt")" = "tutorvane: $work/no/such/results.json: cannot write the results: No such file or directory" ] ||
  { echo "an unwritable results file: exit $code, said: $(cat "$work/err.txt")"; exit 1; }
start_xvfb 1024x768
cd "$work"

start() {
  "$build/tutorvane" --scale 1 "$@" "$work/scored.udm" >"$work/player.log" 2>&1 &
  player=$!
  win=$(timeout 20 xdotool search --sync --pid "$player" --class tutorvane | head -n 1)
  xdotool windowfocus --sync "$win"
}
# Waits for the player to end by itself (after Ctrl+Q).
quit() {
  xdotool windowfocus --sync "$win"
  xdotool key ctrl+q
  for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$player" 2>/dev/null; then echo "the player did not quit"; return 1; fi
  wait "$player" || { echo "the player failed: $(cat "$work/player.log")"; return 1; }
  player=
}
pixel() { import -window "$win" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
wait_for() {
  for _ in $(seq 300); do
    [ "$(pixel "$1" "$2")" = "#$3" ] && return 0
    sleep 0.1
  done
  echo "pixel ($1, $2) is $(pixel "$1" "$2"), expected #$3 ($4)"
  cat "$work/player.log"
  return 1
}
# x y width height of a window.
geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# 1. Left on the third slide.
start
read -r _ _ w h < <(geometry "$win")
[ "$h" = 100 ] || { echo "a first opening has no offer: the window is ${w}x${h}, expected the movie's 100 high"; exit 1; }
wait_for 10 10 C02020 "the third slide"
quit
[ -s "$XDG_CONFIG_HOME/tutorvane/resume.json" ] || { echo "no place kept in $XDG_CONFIG_HOME"; exit 1; }

# 2. Opened again: the offer above the movie, play on the first slide below it.
start
read -r _ _ w h < <(geometry "$win")
bar=$((h - 100))
[ "$bar" -gt 10 ] || { echo "the window is ${w}x${h}: no room for the offer above the 100-high movie"; exit 1; }
# The movie is centred under a bar wider than it.
wait_for $((w / 2)) $((bar + 10)) 2040C0 "the first slide, below the offer"
wait_for $((w / 2)) $((h - 1)) 2040C0 "the movie's last row at the window's bottom"
# Played to the end: the results window, beside the player's and not over it.
results=$(timeout 30 xdotool search --sync --name "Sample results" | head -n 1)
# At the end the offer is gone and the window is the movie's size again.
for _ in $(seq 100); do read -r _ _ _ h < <(geometry "$win"); [ "$h" = 100 ] && break; sleep 0.1; done
[ "$h" = 100 ] || { echo "at the end the window is still $h high: the offer stayed"; exit 1; }
read -r mx my mw mh < <(geometry "$win")
read -r rx ry rw rh < <(geometry "$results")
if [ $((rx + rw)) -gt "$mx" ] && [ "$rx" -lt $((mx + mw)) ] && [ $((ry + rh)) -gt "$my" ] && [ "$ry" -lt $((my + mh)) ]; then
  echo "the results ($rx,$ry ${rw}x${rh}) lie over the player ($mx,$my ${mw}x${mh})"
  exit 1
fi
quit

# 3. With --results: no offer (the finished movie has none anyway, so leave it
# on the third slide first), and the session written at close.
start
wait_for 10 10 C02020 "the third slide"
quit
start --results "$work/results.json"
read -r _ _ w h < <(geometry "$win")
[ "$h" = 100 ] || { echo "with --results the window is ${w}x${h}: an offer is shown"; exit 1; }
timeout 30 xdotool search --sync --name "Sample results" >/dev/null
quit
python3 - "$work/results.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["movie"].endswith("scored.udm"), r
assert r["score"] == 0 and r["passed"] is True and r["finished"] is True and r["left"] is True, r
assert r["answers"] == [] and r["slide"] == 3 and r["time_spent"] > 0, r
PY
# 3b. Try again (Alt+T in the results window): the movie starts afresh and
# the results window goes; the file then holds the new session and the tries.
# The results window lies whole on the screen.
start --results "$work/again.json"
results=$(timeout 30 xdotool search --sync --name "Sample results" | head -n 1)
read -r rx ry rw rh < <(geometry "$results")
[ "$rx" -ge 0 ] && [ "$ry" -ge 0 ] && [ $((rx + rw)) -le 1024 ] && [ $((ry + rh)) -le 768 ] ||
  { echo "the results ($rx,$ry ${rw}x${rh}) are cut by the 1024x768 screen"; exit 1; }
xdotool windowfocus --sync "$results"
xdotool key alt+t
for _ in $(seq 100); do xdotool search --onlyvisible --name "Sample results" >/dev/null 2>&1 || break; sleep 0.1; done
if xdotool search --onlyvisible --name "Sample results" >/dev/null 2>&1; then echo "Try again left the results shown"; exit 1; fi
wait_for 10 10 2040C0 "the first slide again"
quit
python3 - "$work/again.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["tries"] == 2 and r["finished"] is False and r["slide"] == 0, r
PY
# 4. A results file that can no longer be written when the window closes:
# said on stderr, and the player exits with 1.
mkdir "$work/gone"
start --results "$work/gone/results.json"
rm -r "$work/gone"
xdotool windowfocus --sync "$win"
xdotool key ctrl+q
code=0
wait "$player" || code=$?
player=
grep -q "tutorvane: $work/gone/results.json: cannot write the results: " "$work/player.log" && [ "$code" = 1 ] ||
  { echo "results not written at close: exit $code, said: $(grep -v ALSA "$work/player.log")"; exit 1; }
# 5. SIGTERM (a logout, kill) closes the window as its close button does:
# the player ends by itself, with the session written.
start --results "$work/term.json"
wait_for 10 10 20A040 "the second slide"
kill -TERM "$player"
for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$player" 2>/dev/null; then echo "SIGTERM did not end the player"; exit 1; fi
code=0
wait "$player" || code=$?
player=
[ "$code" = 0 ] && [ -s "$work/term.json" ] ||
  { echo "after SIGTERM: exit $code, results $(ls "$work")"; exit 1; }
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); assert r["finished"] is False and r["slide"] == 1, r' "$work/term.json"
echo "left on slide 3, offered back above the movie, results beside the window; --results written, no offer; Try again starts afresh; SIGTERM closes the window"
