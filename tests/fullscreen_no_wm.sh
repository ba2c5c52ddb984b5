#!/usr/bin/env bash
# --fullscreen on an X server without a window manager: the window still covers the screen, so
# the stage is the screen's size and a click lands where it is drawn.
set -u
source "$(dirname "$0")/xvfb.sh"
game_pid=""
XVFB_CLEANUP='[[ -n "$game_pid" ]] && kill $game_pid 2>/dev/null'
start_xvfb 1280x800x24
SDL_AUDIODRIVER=dummy "$1" --fullscreen &
game_pid=$!
geometry=""
for _ in $(seq 600); do
  geometry=$(xwininfo -root -tree 2>/dev/null | awk '/"House Escape"/ { print $(NF-1) }')
  [[ -n "$geometry" ]] && break
  sleep 0.1
done
if [[ "$geometry" != "1280x800+0+0" ]]; then
  echo "expected the window to cover the 1280x800 screen, found \"$geometry\""
  exit 1
fi
