#!/usr/bin/env bash
# The desktop player is heard: the demo's first slide played in a real X
# window with SDL's disk driver writes sound, not silence. Without any sound
# device the player still plays, with one warning line.
# Usage: window_sound.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

start_xvfb 1024x768

# Four seconds of the demo: its first slide speaks from the start.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
  timeout 60 "$build/tutorvane" --count-ticks 4 "$build/demo.udm" >"$work/stdout.txt" 2>"$work/stderr.txt" || { tail -n 80 "$work/stderr.txt"; exit 1; }
cat "$work/stdout.txt"
python3 - "$work/out.raw" <<'PY'
import array, sys
samples = array.array('h', open(sys.argv[1], 'rb').read())
loud = sum(1 for v in samples if abs(v) > 2000)
print(f"{len(samples) // 2} frames written, {loud} samples above 2000")
sys.exit(0 if len(samples) > 44100 * 2 and loud > 1000 else 1)
PY
grep -q ' 0 sound underruns' "$work/stdout.txt"

# No device at all: a driver that does not exist. The player plays on.
SDL_AUDIODRIVER=nosuchdriver timeout 60 "$build/tutorvane" --count-ticks 1 "$build/demo.udm" \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || { tail -n 80 "$work/stderr.txt"; exit 1; }
cat "$work/stderr.txt"
grep -q 'ticks in 1 s' "$work/stdout.txt"
[ "$(grep -c 'warning: no sound device' "$work/stderr.txt")" = 1 ]
