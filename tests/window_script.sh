#!/usr/bin/env bash
# Runs a driver script in a real window on an X server of its own (Xvfb, no window manager).
set -u
game="$1"
script="$2"
display=""
for n in $(seq 200 249); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n "$display" ]] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 300); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --script "$script"
