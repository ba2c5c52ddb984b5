#!/usr/bin/env bash
# The walkthrough player in a real window: a short clip made here (red for its first second, then
# blue; every picture a key frame, so that a seek lands where it is sent) is decoded and shown
# inside the panel: the player is made with the game, so the first opening shows the close button
# at once; its first picture, the picture at second 1 once the panel was closed and opened again,
# and its play button (drawn by the game) starts it, at its end from its first picture again.
set -u
game="$1"
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1280x800x24
work="$XVFB_WORK"
ffmpeg -v error -y -f lavfi -i "color=c=red:s=320x220:r=25:d=1" -f lavfi -i "color=c=blue:s=320x220:r=25:d=2" \
  -filter_complex "[0][1]concat=n=2:v=1:a=0" -c:v libx264 -g 1 -pix_fmt yuv420p "$work/clip.mp4" || exit 1
# The window opens at the design size, 800x480: the player's picture covers 650x390 from (75,15),
# its controls the 60 below.
cat >"$work/script.txt" <<SCRIPT
tap gameAll.playbtn
tap gameAll.skipbtn
wait 2600
# A look at the room gives the player the moment a person takes before asking for it.
shot $work/room.png
expect visible gameAll.games.wthrough1 false
tap gameAll.games.speedControl.helpBut
tap gameAll.games.HelpMc.wthrwMc
expect visible gameAll.games.wthrough1.wclsBtn true
shot $work/first.png
tap gameAll.games.wthrough1.wclsBtn
tap gameAll.games.speedControl.helpBut
tap gameAll.games.HelpMc.wthrwMc
shot $work/cued.png
tap gameAll.games.wthrough1.wCtl.playBtn
# A shot waits for the player to settle: the play told back by libmpv (the panel's state follows
# that word), however long a loaded machine makes it take.
shot $work/playing.png
expect field gameAll.games.wthrough1 state 1
# Sent to its end by the seek bar, the film rests on its last picture; play starts it again from
# its first.
tapat 712 435
wait 500
shot $work/ended.png
expect field gameAll.games.wthrough1 state 0
tap gameAll.games.wthrough1.wCtl.playBtn
shot $work/replayed.png
expect field gameAll.games.wthrough1 state 1
SCRIPT
HE_WALKTHROUGH_FILE="$work/clip.mp4" SDL_AUDIODRIVER=dummy "$game" --script "$work/script.txt"
ran=$?
[[ -n "${HE_KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$HE_KEEP_SHOTS"/
((ran == 0)) || exit 1
# The mean colour of the player's middle, as "R G B".
colour() {
  ffmpeg -v error -i "$1" -vf "crop=300:200:250:140,scale=1:1" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}
status=0
check() {  # FILE WHAT: WHAT is red or blue
  read -r r g b <<<"$(colour "$1")"
  case "$2" in
    red) ((r > 200 && g < 60 && b < 60)) ;;
    blue) ((b > 200 && r < 60 && g < 60)) ;;
  esac || { echo "$(basename "$1"): the player's middle is $r $g $b, not $2"; status=1; }
}
check "$work/first.png" red
check "$work/cued.png" blue
check "$work/ended.png" blue
check "$work/replayed.png" red
[[ -n "${HE_KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$HE_KEEP_SHOTS"/
exit $status
