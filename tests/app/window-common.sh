# Sourced by the window tests, with the build folder as its argument:
#   source "$(dirname "$0")/window-common.sh" "$1"
# Sets `build` and `work` (a folder of this run, removed at exit, holding the
# learner's settings of this run only) and gives `start_xvfb WIDTHxHEIGHT`.
# At exit the player (`player`, while set) and the X server are stopped.
build=$(cd "$1" && pwd)
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
# A first run shows the control strip under a movie without a skin; these
# tests measure the window of the movie alone unless they turn the strip on.
mkdir -p "$XDG_CONFIG_HOME/tutorvane"
printf '[view]\ncontrolStrip=false\n' >"$XDG_CONFIG_HOME/tutorvane/tutorvane.ini"
# Under the sanitizers: what system libraries leak is not ours to report.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# A player that is still running closes on SIGTERM and writes its settings
# on the way out: it is waited for before its folder goes.
cleanup() {
  if [ -n "${player:-}" ] && kill "$player" 2>/dev/null; then
    for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$player" 2>/dev/null || true
  fi
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a display number it finds free itself, so that window tests
# running side by side never meet on one display; DISPLAY names it once it
# answers.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/xvfb-display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$work/xvfb-display" ] && break; sleep 0.1; done
  [ -s "$work/xvfb-display" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=:$(head -n 1 "$work/xvfb-display")
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
