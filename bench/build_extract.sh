#!/usr/bin/env bash
# Times tutorvane-tool build on a source of SLIDES 1920x1080 slides (default
# 300) and extract of the movie it gives, and their peak memory (maximum
# resident set size, from GNU time); the same for a tenth of the slides, to
# show whether memory grows with the movie.
#
#   bench/build_extract.sh BUILD_DIR [SLIDES]
set -euo pipefail
build=$(cd "$1" && pwd)
slides=${2:-300}
tool=$build/tutorvane-tool
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run() {  # NAME COMMAND...: prints seconds and peak kilobytes
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" >/dev/null
  cat "$tmp/time"
}

for n in $((slides / 10)) "$slides"; do
  "$build/bench/make_source_movie" "$tmp/src-$n" "$n"
  read -r bs bk < <(run "$tool" build "$tmp/src-$n/movie.json" -o "$tmp/m-$n.udm")
  read -r es ek < <(run "$tool" extract "$tmp/m-$n.udm" -o "$tmp/x-$n")
  size=$(stat -c %s "$tmp/m-$n.udm")
  awk -v n="$n" -v bs="$bs" -v bk="$bk" -v es="$es" -v ek="$ek" -v size="$size" 'BEGIN {
    printf "%4d slides, movie %.1f MiB: build %.1f ms/slide, peak %.0f MiB; extract %.1f ms/slide, peak %.0f MiB\n",
           n, size / 1048576, bs * 1000 / n, bk / 1024, es * 1000 / n, ek / 1024 }'
  rm -rf "$tmp/src-$n" "$tmp/x-$n" "$tmp/m-$n.udm"
done
