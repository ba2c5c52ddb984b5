#!/usr/bin/env bash
# Records the walkthrough video: the game plays SCENARIO headless at its own frame rate, every
# frame goes straight to the encoder, and the sounds the game played are mixed in at the times
# it played them (the music loop repeated until it was stopped).
# Usage: record_walkthrough.sh GAME SCENARIO OUT.mp4
set -euo pipefail
game="$1" scenario="$2" out="$3"
[[ -f "$scenario" ]] || { echo "record_walkthrough: no scenario $scenario" >&2; exit 1; }
work="$(mktemp -d)"
# The walkthrough scenario wins the game twice (the second time to check a replay): the film
# shows the first game only.
sed '/^# ---- game 2$/,$d' "$scenario" >"$work/scenario.txt"
scenario="$work/scenario.txt"
enc=""
trap '[[ -n "$enc" ]] && kill "$enc" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/frames.y4m"
ffmpeg -nostdin -v error -y -f yuv4mpegpipe -i "$work/frames.y4m" -an -c:v libx264 -preset veryfast -crf 24 \
  -pix_fmt yuv420p "$work/video.mp4" &
enc=$!
if ! HE_RECORD_FRAMES="$work/frames.y4m" HE_RECORD_SOUNDS="$work/sounds.txt" "$game" --headless --script "$scenario"; then
  echo "record_walkthrough: the scenario $scenario failed" >&2
  exit 1
fi
wait "$enc"
enc=""
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/video.mp4")
total_ms=$(awk -v d="$duration" 'BEGIN { printf "%d", d * 1000 }')
inputs=() filters="" labels="" n=0
while read -r start end loops volume path; do
  [[ "$end" == "-" ]] && end=$total_ms
  ((end > start)) || continue
  if ((loops > 0)); then inputs+=(-stream_loop -1 -i "$path"); else inputs+=(-i "$path"); fi
  n=$((n + 1))
  len=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1000 }')
  filters+="[$n:a]atrim=0:$len,adelay=delays=$start:all=1,volume=$volume[s$n];"
  labels+="[s$n]"
done <"$work/sounds.txt"
mkdir -p "$(dirname "$out")"
if ((n == 0)); then
  cp "$work/video.mp4" "$out.tmp"
else
  ffmpeg -nostdin -v error -y -i "$work/video.mp4" "${inputs[@]}" \
    -filter_complex "${filters}${labels}amix=inputs=$n:normalize=0:duration=longest[a]" \
    -map 0:v -map "[a]" -c:v copy -c:a aac -b:a 128k -t "$duration" -movflags +faststart -f mp4 "$out.tmp"
fi
mv "$out.tmp" "$out"
echo "walkthrough video: $out (${duration%.*} s, $n sounds)"
