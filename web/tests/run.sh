#!/usr/bin/env bash
# Runs every browser test of the web player, one after the other: each
# web/tests/*.test.mjs, then web/tests/browser-smoke.mjs. Each is bounded by
# TV_WEB_TEST_TIMEOUT seconds (default 600). Prints each test's lines as they
# come, then one line per test file and the sum of their checks; exits 1
# when any check failed or any test did not finish.
#
#   TV_WEB_PAGE=build/web/page TV_TOOL=build/check/tutorvane-tool bash web/tests/run.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
limit=${TV_WEB_TEST_TIMEOUT:-600}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
passed=0 failed=0 summary=()
for t in web/tests/*.test.mjs web/tests/browser-smoke.mjs; do
  echo "=== $t"
  start=$(date +%s)
  timeout --kill-after=10 "$limit" node "$t" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  secs=$(( $(date +%s) - start ))
  # The test's closing line: "NAME: N passed, M failed".
  counts=$(grep -E '^[^ ]+: [0-9]+ passed, [0-9]+ failed$' "$out" | tail -1)
  p=0 f=0
  if [ -n "$counts" ]; then
    p=$(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$counts")
    f=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$counts")
  fi
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    why="did not finish within ${limit} s"; f=$((f + 1))
  elif [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    why="exited with $rc"; f=1
  elif [ "$rc" -ne 0 ]; then
    why="$f failed"
  else
    why="ok"
  fi
  passed=$((passed + p)) failed=$((failed + f))
  summary+=("$(printf '%-4s %s (%s checks passed, %s s)%s' "$([ "$why" = ok ] && echo ok || echo FAIL)" "$t" "$p" "$secs" \
    "$([ "$why" = ok ] || echo ": $why")")")
done
echo "=== the web player's browser tests"
printf '%s\n' "${summary[@]}"
echo "web: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
