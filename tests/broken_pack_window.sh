#!/usr/bin/env bash
# A broken pack in a window: the pack loads while SDL opens the display (which keeps stderr quiet
# meanwhile), and the one line that says what is broken still reaches the terminal, with exit 2.
set -u
game="$1"
content="$2"
work=$(mktemp -d)
xvfb=""
trap '[[ -n "$xvfb" ]] && kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$content" "$work/pack"
echo "<content><sound id=" >"$work/pack/sounds.xml"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start"; exit 1; }
err=$(DISPLAY=":$(tr -d '[:space:]' <"$work/display")" SDL_AUDIODRIVER=dummy "$game" --content "$work/pack" 2>&1 >/dev/null)
status=$?
if [[ $status -ne 2 || "$(printf '%s\n' "$err" | grep -c .)" -ne 1 || "$err" != "house-escape: broken content: "*sounds.xml* ]]; then
  echo "expected exit 2 and one line \"house-escape: broken content: ...sounds.xml...\"; got exit $status and:"
  printf '%s\n' "$err"
  exit 1
fi
