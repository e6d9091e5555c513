#!/usr/bin/env bash
# The learner's settings file as the window leaves it: a link to it stays a
# link and its target gets the new settings (with its mode); a link to a
# device leaves the device a device, and a file larger than a settings file
# may be is left untouched; each of these two is said once on stderr and the
# window still opens. --results - writes the session to stdout. Every wait is
# on a condition.
# Usage: window_settings_file.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/window-common.sh" "$1"

"$build/tv-make-sample" --keys "$work/keys.udm"
start_xvfb 1024x768
cd "$work"
ini=$XDG_CONFIG_HOME/tutorvane/tutorvane.ini
mkdir -p "$XDG_CONFIG_HOME/tutorvane"
rm -f "$ini"  # each case below puts its own there

run() {
  "$build/tutorvane" --scale 1 "$@" "$work/keys.udm" >"$work/player.log" 2>&1 &
  player=$!
  win=$(timeout 20 xdotool search --sync --class tutorvane | head -n 1)
  xdotool windowfocus --sync "$win"
  xdotool key ctrl+q
  local rc=0
  timeout 30 tail --pid="$player" -f /dev/null || true
  wait "$player" || rc=$?
  player=
  if [ "$rc" != 0 ]; then echo "the player ended with $rc:"; cat "$work/player.log"; exit 1; fi
}

# 1. A link to a settings file elsewhere: followed, the link kept.
printf '[view]\ncontrolStrip=true\n' >"$work/real.ini"
chmod 600 "$work/real.ini"
ln -s "$work/real.ini" "$ini"
run
[ -L "$ini" ] || { echo "the link to the settings was replaced"; exit 1; }
grep -q 'controlStrip=true' "$work/real.ini" && grep -q 'keys.udm' "$work/real.ini" ||
  { echo "the settings did not reach the link's target:"; cat "$work/real.ini"; exit 1; }
[ "$(stat -c %a "$work/real.ini")" = 600 ] || { echo "the settings file lost its mode"; exit 1; }
! grep -q 'tutorvane.ini' "$work/player.log" || { echo "said: $(cat "$work/player.log")"; exit 1; }

# 2. Larger than a settings file may be: left as it is, said once.
rm "$ini"
{ printf '[view]\ncontrolStrip=true\n'; head -c 1100000 /dev/zero | tr '\0' '#'; } >"$ini"
cp "$ini" "$work/big.ini"
run
cmp -s "$ini" "$work/big.ini" || { echo "a settings file past its cap was changed"; exit 1; }
[ "$(grep -c 'tutorvane.ini' "$work/player.log")" = 1 ] && grep -q 'the settings are not used' "$work/player.log" ||
  { echo "past the cap, said: $(cat "$work/player.log")"; exit 1; }

# 3. A link to a device (a private null device, as root): the device stays.
rm "$ini"
if mknod "$work/null" c "$(stat -c '%t' /dev/null | xargs printf '%d')" "$(stat -c '%T' /dev/null | xargs printf '%d')" 2>/dev/null; then
  ln -s "$work/null" "$ini"
  run
  [ -c "$work/null" ] && [ -L "$ini" ] || { echo "the device behind the settings link was replaced"; exit 1; }
  [ "$(grep -c 'tutorvane.ini' "$work/player.log")" = 1 ] || { echo "a device, said: $(cat "$work/player.log")"; exit 1; }
else
  echo "mknod is refused here: the device case is skipped"
fi

# 4. --results -: the session on stdout when the window closes.
rm -f "$ini"
run --results -
grep -q '"movie": "'"$work/keys.udm"'"' "$work/player.log" && [ ! -e "$work/-" ] ||
  { echo "--results - did not write to stdout: $(cat "$work/player.log")"; exit 1; }
echo ok
