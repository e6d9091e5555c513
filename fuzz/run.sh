#!/usr/bin/env bash
# Runs the loader's fuzz target for a bounded time over a seed corpus written
# by the movie writer, then the SWF reader's and the SWF renderer's over the
# SWF test files for half that time each. Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-60}
work=$build/fuzz-run
swf_seeds="$(dirname "$0")/../tests/data/swf"
rm -rf "$work"
mkdir -p "$work/seeds" "$work/artifacts"
"$build/fuzz/tv-make-seeds" "$work/seeds"

# fuzz TARGET WHAT SECONDS SEEDS MAX_LEN TIMEOUT
fuzz() {
  local target=$1 what=$2 time=$3 seeds=$4 max_len=$5 timeout=$6
  echo "Fuzzing the $what for ${time}s"
  mkdir -p "$work/$target-corpus"
  "$build/fuzz/$target" "$work/$target-corpus" "$seeds" \
    -max_total_time="$time" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/$target-log.txt" 2>&1 || {
    tail -n 60 "$work/$target-log.txt"
    echo "fuzz: the $what's fuzz target found a problem (input saved in $work/artifacts)"
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$target-log.txt" || true
}

swf_seconds=$(( (seconds + 1) / 2 ))
fuzz fuzz_loader loader "$seconds" "$work/seeds" 65536 10
fuzz fuzz_swf "SWF reader" "$swf_seconds" "$swf_seeds" 131072 10
fuzz fuzz_swf_render "SWF renderer" "$swf_seconds" "$swf_seeds" 131072 20
echo "fuzz: no problem found"
