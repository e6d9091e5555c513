#!/usr/bin/env bash
# Without a display the player says so in one line and exits with 1: with no
# display named at all, and with a display named where no server answers.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The learner's settings (the control strip, recent files) of this run only.
export XDG_CONFIG_HOME=$work/config
"$build/tv-make-sample" --still "$work/still.udm"
check() {
  local what=$1 expected=$2; shift 2
  local rc=0
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" timeout 20 "$build/tutorvane" "$work/still.udm" \
    >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" != 1 ] || [ "$(cat "$work/err")" != "$expected" ] || [ -s "$work/out" ]; then
    echo "$what: exit code $rc, stderr:"; cat "$work/err"; return 1
  fi
}
check "no DISPLAY" "tutorvane: no display: set DISPLAY, or use tutorvane-tool render" -u DISPLAY
check "a DISPLAY nobody answers" "tutorvane: cannot open the display DISPLAY=:987: no window system answers there" \
  DISPLAY=:987
echo "no display: one line and exit code 1"
