#!/bin/sh
# Writes the demo's sounds: a spoken instruction for each slide and a chime
# for a right answer, as 44100 Hz, 16-bit signed, mono WAV files.
#
# The WAV files in this folder are committed and are what the demo is built
# from; this script says how they were made and makes them again. A different
# version of the tools may give slightly different sounds. Made with:
#   espeak-ng 1.51+dfsg-10+deb12u2 (Debian package espeak-ng)
#   sox 14.4.2+git20190427-3.5 (Debian package sox)
#
#   sh demo/sounds/make-sounds.sh [FOLDER]    (default: this script's folder)
set -eu
out=${1:-$(dirname "$0")}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The output format; -D: no dither, so that the same input gives the same file.
format="-D -r 44100 -b 16 -e signed-integer -c 1"

# speak NAME TEXT: the text spoken at 185 words a minute, without the silence
# around it but for 0.05 s before and after, its peak at -3 dB.
speak() {
  espeak-ng -v en-us -s 185 -w "$tmp/$1.wav" "$2"
  sox "$tmp/$1.wav" $format "$out/$1.wav" \
    silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse pad 0.05 0.05 gain -n -3
}

speak slide-1 "Open the File menu."
speak slide-2 "Choose Save As."
speak slide-3 "Type the name and press Enter."
speak slide-4 "Click Save."
speak slide-5 "Now click Continue."
speak slide-6 "Now press Control S."
speak slide-7 "Pick an answer and click Check."

# Two rising notes, E6 then A6, each fading out, 0.25 s in all.
sox -n $format "$tmp/note-1.wav" synth 0.1 sine 1318.5 fade q 0.005 0.1 0.07 gain -9
sox -n $format "$tmp/note-2.wav" synth 0.15 sine 1760 fade q 0.005 0.15 0.12 gain -9
sox "$tmp/note-1.wav" "$tmp/note-2.wav" $format "$out/right.wav"
