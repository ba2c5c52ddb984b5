#!/usr/bin/env bash
# Runs a driver script in a real window on a Wayland compositor of its own, through SDL's
# Wayland video driver (asked for by name: SDL does not fall back to X11 or to no display).
# Usage: wayland_script.sh GAME SCRIPT SEAT_MODULE
set -u
source "$(dirname "$0")/wayland.sh"
start_weston 1280 800 "$3"
SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$1" --script "$2"
status=$?
((status == 0)) || { echo "weston's log:"; cat "$WESTON_WORK/weston.log"; }
exit $status
