#!/usr/bin/env bash
# The played game in a window, left on its still start screen: the loop sleeps until something
# is due, so over a few seconds it wakes and draws only a handful of times (a loop that woke for
# every display frame would count a hundred wake-ups and more). Then a game in its room, its
# window hidden: the room's clock still runs, but nothing is drawn and the loop does not spin.
# Counts, never timings: a slower machine only counts fewer.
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

# The room, then its window unmapped (hidden, as when minimised): its clock ticks once a second
# and nothing is drawn, so a few seconds cost a few wake-ups a second, not a busy loop's thousands.
script=$(mktemp)
XVFB_CLEANUP='rm -f "$err" "$script"'
printf 'point gameAll.playbtn\ntap gameAll.playbtn\npoint gameAll.skipbtn\n' >"$script"
points=$("$game" --headless --size 800x480 --script "$script" | awk '$1 == "point" { printf "%d %d\n", $3, $4 }')
if [[ $(grep -c . <<<"$points") -ne 2 ]]; then
  echo "the buttons' points were not found: $points"
  exit 1
fi
HE_LOOP_STATS=1 SDL_AUDIODRIVER=dummy "$game" --size 800x480 2>"$err" &
pid=$!
win=$(timeout 20 xdotool search --sync --pid "$pid" --name "House Escape" | head -n 1)
sleep 1
while read -r x y; do
  xdotool mousemove --window "$win" "$x" "$y" click 1
  sleep 1
done <<<"$points"
sleep 3
xdotool windowunmap "$win"
sleep 4
kill -TERM "$pid"
wait "$pid"
status=$?
hidden=$(sed -n 's/^loop: \([0-9]*\) wake-ups.*/\1/p' "$err")
if [[ $status -ne 0 || -z "$hidden" || -z "$win" ]]; then
  echo "the room in a hidden window: expected exit 0 and a loop line; got exit $status and:"
  cat "$err"
  exit 1
fi
# Entering the room animates for a second or two (some 30 wake-ups a second); hidden, 1 a second.
if (( hidden > 400 )); then
  echo "a game in a hidden window woke $hidden times in about 9 s"
  exit 1
fi
echo "room, shown 5 s then hidden 4 s: $hidden wake-ups"
