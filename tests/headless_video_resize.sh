#!/usr/bin/env bash
# The walkthrough's player headless (HE_HEADLESS_VIDEO=1, as the gallery runs it): its picture is
# painted with a texture of the offscreen renderer, and a resize replaces that renderer (and the
# end of the run destroys it). Run under valgrind, which sees into SDL: no read or write of memory
# that is gone, at the shots after each resize or at the end. The player has a few seconds of real
# time a shot to show its picture (slow under valgrind): when it had not shown it before the first
# resize, there was no texture to check, and the test says so and is skipped.
set -u
game="$1"
command -v valgrind >/dev/null || { echo "skipped: valgrind is not installed (tools/deps.sh test installs it)"; exit 77; }
command -v ffmpeg >/dev/null || { echo "skipped: ffmpeg is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i "color=c=red:s=320x220:r=25:d=2" -c:v libx264 -pix_fmt yuv420p \
  "$work/clip.mp4" || exit 1
cat >"$work/script.txt" <<SCRIPT
tap gameAll.playbtn
tap gameAll.skipbtn
wait 2600
tap gameAll.games.speedControl.helpBut
tap gameAll.games.HelpMc.wthrwMc
shot $work/800x480.png
shot $work/800x480.png
shot $work/800x480.png
resize 1080 2400
wait 100
shot $work/1080x2400.png
resize 2400 1080
wait 100
shot $work/2400x1080.png
SCRIPT
HE_HEADLESS_VIDEO=1 HE_WALKTHROUGH_FILE="$work/clip.mp4" SDL_AUDIODRIVER=dummy \
  valgrind --quiet --error-exitcode=99 --leak-check=no --log-file="$work/valgrind.txt" \
  "$game" --headless --script "$work/script.txt"
ran=$?
if ((ran != 0)); then
  echo "the run ended with $ran (99: valgrind found memory used after it was freed):"
  head -n 40 "$work/valgrind.txt"
  exit 1
fi
# The player's picture (red) in the middle of its area (x 75..725, y 15..405 of 800x480).
rgb=$(ffmpeg -v error -i "$work/800x480.png" -vf "crop=8:8:396:206,scale=1:1" \
  -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs)
read -r r g b <<<"$rgb"
if ! ((r > 200 && g < 60 && b < 60)); then
  echo "skipped: the player showed no picture before the first resize (its middle is $rgb)"
  exit 77
fi
exit 0
