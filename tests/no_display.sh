#!/usr/bin/env bash
# Without any display the game says so in one line of its own and exits with status 3: no line
# from the display libraries' probing comes before it.
set -u
game="$1"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "$game" 2>&1 >/dev/null)
status=$?
lines=$(printf '%s\n' "$err" | grep -c .)
if [[ $status -ne 3 || $lines -ne 1 || "$err" != "house-escape: no display"* ]]; then
  echo "expected exit 3 and one line \"house-escape: no display...\"; got exit $status and:"
  printf '%s\n' "$err"
  exit 1
fi
