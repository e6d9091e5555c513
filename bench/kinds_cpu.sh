#!/usr/bin/env bash
# CPU of the desktop player for each animated kind, against ffmpeg decoding
# the same frames as H.264 on one thread. For each movie of
# bench/make_kind_movies (1920x1080, one effect running for the whole slide):
#  1. the movie's first TICKS frames (default 300, one pass of the slide)
#     rendered headless, encoded with libx264 (crf 23, 100/3 fps, 4:2:0) and
#     decoded by `ffmpeg -threads 1`: its user + system CPU per second of video;
#  2. the player in a real window under Xvfb for SECONDS (default 10), after
#     2 s of start: its user + system CPU (all threads, from /proc/PID/stat)
#     per second. The rollover kinds get the mouse moved across the rollover
#     every 30 ms along the line render's script uses.
# CPU time, not wall time: the machine is shared with other work, which
# stretches wall time but not the CPU a process uses.
# With CALLGRIND=1 each kind also gets the instructions a tick of headless
# playback costs (valgrind's callgrind over render --ticks 100, no frames
# written): repeatable whatever else the machine does, but without the
# window's repaint.
# Prints one line per kind and the worst ratio.
# Usage: bench/kinds_cpu.sh BUILD_DIR [SECONDS] [KIND...]
# BUILD_DIR holds tutorvane, tutorvane-tool and bench/make_kind_movies
# (a RelWithDebInfo or Release build). Needs Xvfb, xdotool, bc and ffmpeg
# with libx264.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))
ticks=${TICKS:-300}
work=$(mktemp -d /tmp/tv-kinds-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
make="$build/bench/make_kind_movies"
if [ $# -gt 0 ]; then kinds=("$@"); else mapfile -t kinds < <("$make" --list); fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The mouse moves of a script (@T move X Y) as one xdotool command line,
# a move every 30 ms, relative to the window.
mouse_chain() {
  awk -v w="$1" '$2 == "move" { printf "mousemove --window %s %s %s sleep 0.03 ", w, $3, $4 }' "$2"
}

# Plays the movie for the measured time; prints the player's CPU in cores.
# SDL's own handlers would turn SIGTERM into an event the player never reads.
measure() {
  local movie=$1 script=$2
  SDL_AUDIODRIVER=dummy SDL_NO_SIGNAL_HANDLERS=1 "$build/tutorvane" "$movie" &
  local pid=$! win=""
  for _ in $(seq 100); do win=$(xdotool search --pid $pid 2>/dev/null | tail -1) && [ -n "$win" ] && break; sleep 0.1; done
  local mover=""
  if [ -s "$script" ]; then
    local chain
    chain=$(mouse_chain "$win" "$script")
    ( while true; do xdotool $chain; done ) >/dev/null 2>&1 &
    mover=$!
  fi
  sleep 2  # past the start: the slide's picture and the window's first paint
  local p0 p1
  p0=$(cpu $pid)
  sleep "$seconds"
  p1=$(cpu $pid)
  [ -n "$mover" ] && { kill $mover; wait $mover 2>/dev/null || true; }
  kill $pid; wait $pid 2>/dev/null || true
  echo "($p1 - $p0) / $hz / $seconds" | bc -l
}

worst=0 worst_kind=""
printf '%-28s %9s %9s %7s%s\n' kind player ffmpeg ratio "${CALLGRIND:+   Minstr/tick}"
for kind in "${kinds[@]}"; do
  movie="$work/$kind.udm" script="$work/$kind.script"
  "$make" "$kind" "$movie"
  "$make" --script "$kind" "$ticks" >"$script"
  script_arg=()
  [ -s "$script" ] && script_arg=(--script "$script")
  rm -rf "$work/frames"
  "$build/tutorvane-tool" render "$movie" --ticks "$ticks" "${script_arg[@]}" --frames "$work/frames" >/dev/null
  ffmpeg -loglevel error -y -framerate 100/3 -i "$work/frames/tick-%06d.png" -c:v libx264 -crf 23 \
    -pix_fmt yuv420p "$work/movie.mp4"
  rm -rf "$work/frames"
  read -r u s < <( { /usr/bin/time -f "%U %S" ffmpeg -loglevel error -threads 1 -i "$work/movie.mp4" -f null - ; } 2>&1 | tail -1)
  ffmpeg_cores=$(echo "($u + $s) / ($ticks * 0.03)" | bc -l)
  player_cores=$(measure "$movie" "$script")
  ratio=$(echo "$player_cores / $ffmpeg_cores" | bc -l)
  extra=""
  if [ -n "${CALLGRIND:-}" ]; then
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
      "$build/tutorvane-tool" render "$movie" --ticks 100 "${script_arg[@]}" >/dev/null 2>"$work/cg.log"
    instr=$(awk '/^summary:/ {print $2}' "$work/cg.out")
    extra=$(printf '   %10.2f' "$(echo "$instr / 100 / 1000000" | bc -l)")
  fi
  printf '%-28s %8.2f%% %8.2f%% %7.3f%s\n' "$kind" "$(echo "$player_cores*100" | bc -l)" \
    "$(echo "$ffmpeg_cores*100" | bc -l)" "$ratio" "$extra"
  if [ "$(echo "$ratio > $worst" | bc -l)" = 1 ]; then worst=$ratio worst_kind=$kind; fi
done
printf 'worst: %s, player / ffmpeg %.3f (CPU time of a core, user + system)\n' "$worst_kind" "$worst"
