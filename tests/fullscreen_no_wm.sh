#!/usr/bin/env bash
# --fullscreen on an X server without a window manager: the window still covers the screen, so
# the stage is the screen's size and a click lands where it is drawn.
set -u
game="$1"
display=""
for n in $(seq 150 199); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n "$display" ]] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game_pid $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
game_pid=""
for _ in $(seq 300); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --fullscreen &
game_pid=$!
geometry=""
for _ in $(seq 600); do
  geometry=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '/"House Escape"/ { print $(NF-1) }')
  [[ -n "$geometry" ]] && break
  sleep 0.1
done
if [[ "$geometry" != "1280x800+0+0" ]]; then
  echo "expected the window to cover the 1280x800 screen, found \"$geometry\""
  exit 1
fi
