#!/usr/bin/env bash
# Runs the fuzz targets for a bounded time: the loader's and the player's
# (a movie played with learner input) over seed corpora written by the movie
# writer for SECONDS each, then the SWF reader's and the SWF renderer's over
# the SWF test files for half that time each.
# With --long every target runs for SECONDS, and the corpora grown are kept
# in BUILD_DIR/fuzz-long for the next long run.
# Usage: fuzz/run.sh BUILD_DIR SECONDS [--long]
set -euo pipefail
build=$1
seconds=${2:-50}
long=${3:-}
here="$(dirname "$0")"
swf_seeds="$here/../tests/data/swf"
if [ "$long" = "--long" ]; then
  work=$build/fuzz-long
  mkdir -p "$work"
  rm -rf "$work/seeds" "$work/play-seeds" "$work/artifacts"
else
  work=$build/fuzz-run
  rm -rf "$work"
fi
mkdir -p "$work/seeds" "$work/play-seeds" "$work/artifacts"
# The clips of the playing seeds: two small SWF files, a timeline and shapes.
"$build/fuzz/tv-make-seeds" "$work/seeds" "$work/play-seeds" \
  "$swf_seeds/freehep_timeline_240x180.swf" "$swf_seeds/freehep_test_paint_600x600.swf"

# libFuzzer 14 looks every feature of every run up in a plain list of the
# features it counts as rare, and keeps every feature seen fewer than 255
# times in it: with the thousands of features one movie reaches, that lookup
# took more time than the run itself. A lower threshold keeps the list short;
# the scheduling stays entropic.
scheduling="-entropic_feature_frequency_threshold=16 -entropic_number_of_rarest_features=32"

# AddressSanitizer's defaults hold every freed block in a 256 MiB quarantine,
# never give freed memory back to the system and keep 30 frames of every
# allocation's stack: over a long run the process grew by megabytes a
# minute (613 MB peak after 60,000 loader inputs) until the RSS limit below
# reported a false out-of-memory. A smaller quarantine, memory given back
# every second and shorter allocation stacks keep it flat (145 MB after the
# same inputs) and still report every fault; what the caller sets comes last
# and wins.
export ASAN_OPTIONS="quarantine_size_mb=16:allocator_release_to_os_interval_ms=1000:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# fuzz TARGET WHAT SECONDS SEEDS MAX_LEN TIMEOUT RSS_MB
# The loader's and the player's targets give each run a 16 MiB picture
# budget, so 1 GiB is far above what a run needs and far below what a movie
# that escaped its budget asks for (a 4 KB file can ask for gigabytes).
fuzz() {
  local target=$1 what=$2 time=$3 seeds=$4 max_len=$5 timeout=$6 rss=$7
  echo "Fuzzing the $what for ${time}s"
  mkdir -p "$work/$target-corpus"
  # shellcheck disable=SC2086
  "$build/fuzz/$target" "$work/$target-corpus" "$seeds" \
    -max_total_time="$time" -timeout="$timeout" -rss_limit_mb="$rss" -max_len="$max_len" $scheduling \
    -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1 >"$work/$target-log.txt" 2>&1 || {
    tail -n 60 "$work/$target-log.txt"
    echo "fuzz: the $what's fuzz target found a problem (input saved in $work/artifacts;"
    echo "      run $build/fuzz/$target ARTIFACT to see it again)"
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$work/$target-log.txt" || true
}

if [ "$long" = "--long" ]; then
  swf_seconds=$seconds
else
  swf_seconds=$(( (seconds + 1) / 2 ))
fi
fuzz fuzz_loader loader "$seconds" "$work/seeds" 65536 10 1024
fuzz fuzz_play player "$seconds" "$work/play-seeds" 65536 20 1024
fuzz fuzz_swf "SWF reader" "$swf_seconds" "$swf_seeds" 131072 10 2048
fuzz fuzz_swf_render "SWF renderer" "$swf_seconds" "$swf_seeds" 131072 20 2048
echo "fuzz: no problem found"
