#!/usr/bin/env bash
# Refill under load: the desktop player plays a movie with a long sound for
# SECONDS (120 by default) in real time through SDL's disk driver while both
# cores are kept busy by other processes, then reports the sound underruns
# counted by the device (ring bytes played that were not written since they
# were last played). Expected: 0.
# Usage: bench/refill_under_load.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-120}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# A movie whose one slide plays a long sound (the sample writer's --sound).
"$build/tv-make-sample" --sound "$seconds" "$work/long.udm"
for _ in 1 2; do (while :; do :; done) & done
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" QT_QPA_PLATFORM=offscreen \
  "$build/tutorvane" --count-ticks "$seconds" "$work/long.udm" 2>/dev/null
