#!/usr/bin/env bash
# The start screen's pictures kept between runs by a played window, at the size it shows them:
# windowed at the design size and --fullscreen on a 1280x800 screen (a phone's window is the
# screen's size too). A first start writes the file for the window's size; a second start finds
# it, and keeps it as it was (nothing to draw, nothing written).
set -u
game="$1"
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1280x800x24
status=0
for row in "windowed 800x480" "--fullscreen 1280x800"; do
  read -r how size <<<"$row"
  args=()
  [[ $how == --fullscreen ]] && args=(--fullscreen)
  cache="$XVFB_WORK/cache-${how#--}"
  mkdir -p "$cache"
  file="$cache/start-$size.pictures"
  for run in first second; do
    out=$(HE_CACHE_DIR="$cache" HE_EXIT_AT_FIRST_FRAME=1 SDL_AUDIODRIVER=dummy "$game" "${args[@]}" 2>&1)
    if [[ $out != *"first frame: screen start"* ]]; then
      echo "$how, $run start: no first frame of the start screen: $out"
      status=1
      continue 2
    fi
    if [[ ! -s $file ]]; then
      echo "$how, $run start: no $(basename "$file") in the cache; it holds: $(ls "$cache" | xargs)"
      status=1
      continue 2
    fi
    [[ $run == first ]] && stamp=$(stat -c %Y.%i "$file")
  done
  [[ $(stat -c %Y.%i "$file") == "$stamp" ]] ||
    { echo "$how: the second start wrote $(basename "$file") again: it did not find its pictures"; status=1; }
done
exit $status
