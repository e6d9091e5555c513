#!/usr/bin/env bash
# Runs the loader's fuzz target for a bounded time over a seed corpus written
# by the movie writer. Usage: fuzz/run.sh BUILD_DIR SECONDS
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
echo "fuzz: no problem found"
