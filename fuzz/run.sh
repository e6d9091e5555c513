#!/usr/bin/env bash
# Runs the loader's fuzz target for a bounded time over a seed corpus written
# by the movie writer, then the SWF reader's and the SWF renderer's over the
# SWF test files for half that time each. Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-60}
work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
"$build/fuzz/tv-make-seeds" "$work/seeds"
echo "Fuzzing the loader for ${seconds}s over $(ls "$work/seeds" | wc -l) seeds"
"$build/fuzz/fuzz_loader" "$work/corpus" "$work/seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/log.txt" 2>&1 || {
  tail -n 60 "$work/log.txt"
  echo "fuzz: the loader's fuzz target found a problem (input saved in $work/artifacts)"
  exit 1
}
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log.txt" || true

swf_seconds=$(( (seconds + 1) / 2 ))
mkdir -p "$work/swf-corpus"
echo "Fuzzing the SWF reader for ${swf_seconds}s"
"$build/fuzz/fuzz_swf" "$work/swf-corpus" "$(dirname "$0")/../tests/data/swf" \
  -max_total_time="$swf_seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/swf-log.txt" 2>&1 || {
  tail -n 60 "$work/swf-log.txt"
  echo "fuzz: the SWF reader's fuzz target found a problem (input saved in $work/artifacts)"
  exit 1
}
grep -E '^stat::number_of_executed_units' "$work/swf-log.txt" || true

echo "Fuzzing the SWF renderer for ${swf_seconds}s"
mkdir -p "$work/swf-render-corpus"
"$build/fuzz/fuzz_swf_render" "$work/swf-render-corpus" "$(dirname "$0")/../tests/data/swf" \
  -max_total_time="$swf_seconds" -timeout=20 -rss_limit_mb=2048 -max_len=131072 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/swf-render-log.txt" 2>&1 || {
  tail -n 60 "$work/swf-render-log.txt"
  echo "fuzz: the SWF renderer's fuzz target found a problem (input saved in $work/artifacts)"
  exit 1
}
grep -E '^stat::number_of_executed_units' "$work/swf-render-log.txt" || true
echo "fuzz: no problem found"
