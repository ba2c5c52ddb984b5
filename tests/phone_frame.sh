#!/usr/bin/env bash
# A phone's frame: on a Wayland compositor with a touch screen the window covers the screen
# unless --windowed is given, and in it a swipe down from the top edge is the back key.
# Usage: phone_frame.sh GAME SEAT_MODULE
set -u
source "$(dirname "$0")/wayland.sh"
HE_WESTON_TOUCH=1 start_weston 1280 800 "$2"
work="$WESTON_WORK"
cat >"$work/script.txt" <<SCRIPT
shot $work/shown.png
touchswipe 600 3 600 400
expect visible gameAll.exitBg true
SCRIPT
status=0
size() { ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$1"; }
for run in "phone 1280x800" "windowed 800x480"; do
  read -r how want <<<"$run"
  rm -f "$work/shown.png"
  args=()
  [[ $how == windowed ]] && args=(--windowed)
  SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$1" "${args[@]}" --script "$work/script.txt" || status=1
  found=$(size "$work/shown.png")
  [[ "$found" == "$want" ]] || { echo "$how: expected a $want stage, found \"$found\""; status=1; }
done
((status == 0)) || { echo "weston's log:"; cat "$work/weston.log"; }
exit $status
