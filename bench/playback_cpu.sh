#!/usr/bin/env bash
# CPU of the desktop player, measured in a real window under Xvfb:
#  1. playing the 1920x1080 benchmark tutorial for SECONDS (default 30),
#     against ffmpeg decoding the same tutorial encoded as H.264 on one thread;
#  2. waiting at a stop point with nothing moving, the mouse still and the
#     sound device open;
#  3. the toolkit's floor beside it: a bare Qt window of the same size with a
#     30 ms timer that does nothing (bench/bare_qt_timer).
# Usage: bench/playback_cpu.sh BUILD_DIR [SECONDS]
# BUILD_DIR holds tutorvane, tutorvane-tool, bench/make_playback_movie and bench/bare_qt_timer
# (a RelWithDebInfo or Release build with benchmarks on). Needs Xvfb, xdotool
# and ffmpeg with libx264.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
work=$(mktemp -d /tmp/tv-playback-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
# user + system CPU of a process and its threads, in clock ticks
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$build/bench/make_playback_movie" "$work/movie.udm"
"$build/bench/make_playback_movie" --stop "$work/stop.udm"

# The tutorial as a video: every tick's frame, 100/3 frames a second.
frames=800
"$build/tutorvane-tool" render "$work/movie.udm" --ticks $frames --frames "$work/frames" >/dev/null
ffmpeg -loglevel error -framerate 100/3 -i "$work/frames/tick-%06d.png" -c:v libx264 -crf 23 \
  -pix_fmt yuv420p "$work/movie.mp4"
rm -rf "$work/frames"
t0=$(date +%s.%N)
read -r u s < <( { /usr/bin/time -f "%U %S" ffmpeg -loglevel error -threads 1 -i "$work/movie.mp4" -f null - ; } 2>&1 | tail -1)
video_seconds=$(echo "$frames * 0.03" | bc -l)
ffmpeg_per_s=$(echo "($u + $s) / $video_seconds" | bc -l)

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Runs the command for the measured time; prints "its_cpu xvfb_cpu" in cores.
# SDL's own handlers would turn SIGTERM into an event the player never reads.
measure() {
  SDL_AUDIODRIVER=dummy SDL_NO_SIGNAL_HANDLERS=1 "$@" &
  local pid=$!
  for _ in $(seq 100); do xdotool search --pid $pid >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 2  # past the start: the first slide's picture and the window's first paint
  local p0 x0 p1 x1
  p0=$(cpu $pid); x0=$(cpu $xvfb)
  sleep "$seconds"
  p1=$(cpu $pid); x1=$(cpu $xvfb)
  kill $pid; wait $pid 2>/dev/null || true
  echo "$(echo "($p1 - $p0) / $hz / $seconds" | bc -l) $(echo "($x1 - $x0) / $hz / $seconds" | bc -l)"
}

read -r play xplay < <(measure "$build/tutorvane" "$work/movie.udm")
read -r stop xstop < <(measure "$build/tutorvane" "$work/stop.udm")
read -r bare xbare < <(measure "$build/bench/bare_qt_timer" 1920 1080)
printf 'playback, 1920x1080, %s s: player %.2f%% of a core, Xvfb %.2f%%\n' "$seconds" "$(echo "$play*100" | bc -l)" "$(echo "$xplay*100" | bc -l)"
printf 'ffmpeg -threads 1 decoding the same as H.264 (crf 23): %.2f%% of a core\n' "$(echo "$ffmpeg_per_s*100" | bc -l)"
printf 'player / ffmpeg: %.3f\n' "$(echo "$play / $ffmpeg_per_s" | bc -l)"
printf 'waiting at a stop point: player %.3f%% of a core, Xvfb %.3f%%\n' "$(echo "$stop*100" | bc -l)" "$(echo "$xstop*100" | bc -l)"
printf 'a bare Qt window with a 30 ms timer: %.3f%% of a core, Xvfb %.3f%%\n' "$(echo "$bare*100" | bc -l)" "$(echo "$xbare*100" | bc -l)"
