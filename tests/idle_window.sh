#!/usr/bin/env bash
# The played game in a window, left on its still start screen: the loop sleeps until something
# is due, so over a few seconds it wakes and draws only a handful of times (a loop that woke for
# every display frame would count a hundred wake-ups and more). Counts, never timings: a slower
# machine only counts fewer.
set -u
game="$1"
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1280x800x24
err=$(mktemp)
XVFB_CLEANUP='rm -f "$err"'
HE_LOOP_STATS=1 SDL_AUDIODRIVER=dummy "$game" --size 800x480 2>"$err" &
pid=$!
sleep 3
kill -TERM "$pid"
wait "$pid"
status=$?
line=$(grep '^loop: ' "$err")
wakes=$(sed -n 's/^loop: \([0-9]*\) wake-ups.*/\1/p' <<<"$line")
drawn=$(sed -n 's/.*wake-ups, \([0-9]*\) frames drawn.*/\1/p' <<<"$line")
if [[ $status -ne 0 || -z "$wakes" || -z "$drawn" ]]; then
  echo "expected exit 0 and a line \"loop: N wake-ups, M frames drawn\"; got exit $status and:"
  cat "$err"
  exit 1
fi
# The window's first frames (shown, exposed) and the quit itself wake it; nothing else should.
if (( wakes > 12 || drawn > 4 )); then
  echo "a still start screen woke $wakes times and drew $drawn frames in 3 s"
  exit 1
fi
echo "still start screen, 3 s: $wakes wake-ups, $drawn frames drawn"
