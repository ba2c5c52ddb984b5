#!/usr/bin/env bash
# The walkthrough recording: a short scenario recorded by the headless host and encoded holds one
# picture for every display frame at the content's frame rate, and the game's music mixed in.
set -u
game="$1" recorder="$2" content="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fps=$(sed -n 's/.*<stage [^>]*fps="\([0-9]*\)".*/\1/p' "$content/shell/root.xml")
printf 'wait 1000\ntap gameAll.playbtn\nwait 1000\n' >"$work/scenario.txt"
bash "$recorder" "$game" "$work/scenario.txt" "$work/out.mp4" >/dev/null || { echo "recording failed"; exit 1; }
status=0
rate=$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$work/out.mp4")
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/out.mp4")
# The first display frame, then two seconds of them.
want=$((1 + 2 * fps))
[[ "$rate" == "$fps/1" ]] || { echo "frame rate $rate, not the content's $fps/1"; status=1; }
[[ "$frames" == "$want" ]] || { echo "$frames frames, not $want"; status=1; }
loud=$(ffmpeg -v info -i "$work/out.mp4" -map 0:a -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p')
[[ -n "$loud" ]] && awk -v l="$loud" 'BEGIN { exit !(l > -30) }' || { echo "no music in the recording (max ${loud:-none} dB)"; status=1; }
exit $status
