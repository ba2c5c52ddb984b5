#!/usr/bin/env bash
# A broken pack in a window: the pack loads while SDL opens the display (which keeps stderr quiet
# meanwhile), and the one line that says what is broken still reaches the terminal, with exit 2.
set -u
game="$1"
content="$2"
source "$(dirname "$0")/xvfb.sh"
work=$(mktemp -d)
XVFB_CLEANUP='rm -rf "$work"'
cp -r "$content" "$work/pack"
echo "<content><sound id=" >"$work/pack/sounds.xml"
start_xvfb 1280x800x24
err=$(SDL_AUDIODRIVER=dummy "$game" --content "$work/pack" 2>&1 >/dev/null)
status=$?
if [[ $status -ne 2 || "$(printf '%s\n' "$err" | grep -c .)" -ne 1 || "$err" != "house-escape: broken content: "*sounds.xml* ]]; then
  echo "expected exit 2 and one line \"house-escape: broken content: ...sounds.xml...\"; got exit $status and:"
  printf '%s\n' "$err"
  exit 1
fi
