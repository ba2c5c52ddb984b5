#!/usr/bin/env bash
# A broken pack in a window: the pack loads while SDL opens the display (which keeps stderr quiet
# meanwhile), and the one line that says what is broken still reaches the terminal, with exit 2.
# Two packs: one the loader refuses (a cut sounds.xml), one that lacks a name the game reaches
# (the start screen's play button).
set -u
game="$1"
content="$2"
source "$(dirname "$0")/xvfb.sh"
work=$(mktemp -d)
XVFB_CLEANUP='rm -rf "$work"'
cp -r "$content" "$work/pack"
echo "<content><sound id=" >"$work/pack/sounds.xml"
cp -r "$content" "$work/named"
sed -i 's/ name="playbtn"//' "$work/named/shell/shell.xml"
start_xvfb 1280x800x24
failed=0
# pack folder, what the line must hold
for pack in "pack:sounds.xml" "named:no \`playbtn\` on frame"; do
  dir=${pack%%:*}
  says=${pack#*:}
  err=$(SDL_AUDIODRIVER=dummy "$game" --content "$work/$dir" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 2 || "$(printf '%s\n' "$err" | grep -c .)" -ne 1 ||
        "$err" != "house-escape: broken content: "*"$says"* ]]; then
    echo "$dir: expected exit 2 and one line \"house-escape: broken content: ...$says...\"; got exit $status and:"
    printf '%s\n' "$err"
    failed=1
  fi
done
exit $failed
