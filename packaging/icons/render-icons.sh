#!/usr/bin/env bash
# Renders the committed PNG icons from tutorvane.svg (needs rsvg-convert, from
# librsvg2-bin). The build installs the committed files and needs no converter;
# run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" tutorvane.svg -o "tutorvane-$size.png"
done
