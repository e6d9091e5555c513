#!/usr/bin/env bash
# Counts the desktop player's frame ticks over 10 seconds (333 expected).
# Usage: bench/clock_drift.sh BUILD_DIR [MOVIE]
set -euo pipefail
build=$1
movie=${2:-$build/sample.udm}
QT_QPA_PLATFORM=offscreen "$build/tutorvane" --count-ticks 10 "$movie" 2>/dev/null
