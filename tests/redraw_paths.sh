#!/usr/bin/env bash
# Both ways a window keeps its picture, with one script (an icon dragged across a room view): SDL's
# software renderer in the window's own surface (what a machine without a GPU plays with) repaints
# and presents only what changed; an accelerated renderer (OpenGL, here Mesa drawing in software)
# repaints what changed in its canvas and presents the whole back buffer. Counts, never timings:
# the pixels painted and presented against what painting every frame whole would take.
set -u
game="$1"
script="$2"
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1280x800x24
err="$XVFB_WORK/err"
area=$((800 * 480))  # the script's window
# run DRIVER-SETTING -> the "loop:" line of a run of the script (exit status checked)
run() {
  local opts="${ASAN_OPTIONS:-}"
  # Mesa's GL drivers leave memory behind that SDL unloads before the end (tests/lsan.supp).
  [[ -n "$1" ]] && opts="${opts:+$opts:}detect_leaks=0"
  env ${1:+SDL_RENDER_DRIVER=$1} ASAN_OPTIONS="$opts" HE_LOOP_STATS=1 SDL_AUDIODRIVER=dummy \
    "$game" --script "$script" 2>"$err" >/dev/null
  local status=$?
  if ((status != 0)) || ! grep -q '^loop: ' "$err"; then
    echo "the script in a window (${1:-software}) ended with $status:"
    cat "$err"
    exit 1
  fi
  grep '^loop: ' "$err"
}
field() { sed -n "s/.*[ ,;]\([0-9]*\) $2.*/\1/p" <<<"$1"; }
status=0
for driver in "" opengl; do
  line=$(run "$driver")
  frames=$(field "$line" "frames drawn")
  presents=$(field "$line" "presents")
  presented=$(field "$line" "px presented")
  painted=$(field "$line" "px painted")
  laid=$(field "$line" "pictures laid by the game")
  by_sdl=$(field "$line" "by SDL")
  echo "${driver:-software}: $line"
  if [[ -z "$driver" ]]; then
    want="renderer software, pictures kept in the window surface"
  else
    want="renderer opengl, pictures kept in the canvas"
  fi
  if [[ "$line" != *"$want"* ]]; then
    echo "expected \"$want\""
    status=1
    continue
  fi
  # Most frames of the script change a small part of the view: all of them whole would paint
  # frames × area; a quarter of that is far more than what changed.
  if ((frames < 20 || painted * 4 > frames * area)); then
    echo "painted $painted px over $frames frames: more than a quarter of painting them whole"
    status=1
  fi
  if [[ -z "$driver" ]] && ((presented * 4 > presents * area)); then
    echo "presented $presented px over $presents presents from the window surface: not only what changed"
    status=1
  fi
  # In the window's own surface the game lays the pictures itself (SDL blends a pixel at a time);
  # a GPU's are SDL's.
  if [[ -z "$driver" ]] && ((laid == 0 || by_sdl * 10 > laid)); then
    echo "$laid pictures laid by the game and $by_sdl by SDL in the window surface"
    status=1
  fi
  if [[ -n "$driver" ]] && ((laid != 0)); then
    echo "$laid pictures laid by the game on a GPU's renderer"
    status=1
  fi
  if [[ -n "$driver" ]] && ((presented != presents * area)); then
    echo "presented $presented px over $presents presents: a back buffer is presented whole"
    status=1
  fi
done
exit $status
