#!/usr/bin/env bash
# Runs a driver script in a real window on an X server of its own.
set -u
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1280x800x24
SDL_AUDIODRIVER=dummy "$1" --script "$2"
