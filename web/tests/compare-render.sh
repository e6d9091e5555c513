#!/usr/bin/env bash
# Plays a movie in the web build under node and with the desktop's
# `tutorvane-tool render`, and compares the two: the player's state at the
# last tick, the picture of the last tick (pixels that differ, and where),
# and every sample of the sound mixed.
#
#   web/tests/compare-render.sh TOOL WEBBUILD MOVIE SCRIPT TICKS...
#
# TOOL is a desktop tutorvane-tool, WEBBUILD the web build folder (build/web),
# SCRIPT a render script or "-". The desktop picture includes the text-entry
# fields (drawn by its line edit), the web one does not: a field on screen
# shows as a differing box of its size. Exit 1 when the state or the sound
# differ. Needs ImageMagick (compare, convert).
set -euo pipefail
tool=$1 web=$2 movie=$3 script=$4
shift 4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export NODE_PATH=/usr/share/nodejs
status=0
for n in "$@"; do
  args=(--ticks "$n" --frames "$out" --at "$n" --audio "$out/native.wav" --log "$out/native.jsonl")
  [ "$script" != "-" ] && args+=(--script "$script")
  "$tool" render "$movie" "${args[@]}"
  line=$(node --no-experimental-fetch "$web/tests/web-render.js" "$(readlink -f "$movie")" "$n" \
    "$( [ "$script" = "-" ] && echo - || readlink -f "$script")" "$out/web.png" "$out/web.raw")
  native=$(tail -1 "$out/native.jsonl" | python3 -c '
import json, sys
j = json.loads(sys.stdin.read())
print("slide %d frame %d playing %d paused %d score %d" % (j["slide"], j["frame"], j["playing"], j["paused"], j["score"]))')
  web_state=$(echo "$line" | sed -E 's/^tick [0-9]+ (.*) picture .*/\1/')
  png=$(printf '%s/tick-%06d.png' "$out" "$n")
  pixels=$(compare -metric AE "$png" "$out/web.png" null: 2>&1 || true)
  box=$(convert "$png" "$out/web.png" -compose difference -composite -colorspace gray -threshold 0 -format '%@' info: 2>/dev/null)
  sound=$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read(); r = open(sys.argv[2], "rb").read()
i = d.index(b"data") + 8
print("identical" if d[i:] == r else "DIFFERENT")' "$out/native.wav" "$out/web.raw")
  echo "tick $n: native [$native] web [$web_state]; pixels differing: $pixels (box $box); sound: $sound"
  [ "$native" = "$web_state" ] && [ "$sound" = identical ] || status=1
done
exit $status
