#!/usr/bin/env bash
# Checks that the source folders include each other in the order docs/architecture.md draws.
#
# Usage: tools/check_layers.sh [SOURCE_ROOT]   (the tree this script is in unless given)
#
# The order is read from the drawing under "## The layers" in docs/architecture.md: one folder a
# row (`│ name/ ...`), the top row the highest. A file may include files of its own folder and of
# the folders drawn below it, never of one drawn above. So no two folders reach each other, and
# platform/ (the runtime) includes nothing of the game above it. The game's folders include none
# of the libraries the runtime wraps (SDL, cairo, librsvg, pango, curl, mpv): they see platform/'s
# headers. A folder of code that the drawing leaves out is reported too, so that a new folder
# gets its place in the drawing before it gets its includes.
#
# An include is found as the compiler finds it: beside the including file first, then from the
# source root; one found in neither (a generated header) is not a folder's.
# Exit status: 0 when the includes hold, 1 with one line per fault when not, 64 for a bad call.
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
doc=$root/docs/architecture.md
# Folders of code that are no layer of the game: they may include any layer.
outside=(tests tools bench fuzz packaging build)
# What the runtime wraps, as the game would include it.
wrapped='^(SDL|SDL2/|cairo|librsvg/|pango|curl/|mpv/)'

[[ -f $doc ]] || { echo "check_layers: no $doc" >&2; exit 64; }

# The drawing's folders, top row first.
mapfile -t layers < <(awk '
  /^## The layers/ { section = 1; next }
  section && /^## / { exit }
  section && /^```/ { if (inside) exit; inside = 1; next }
  inside && match($0, /│ [a-z_]+\//) {
    name = substr($0, RSTART, RLENGTH); sub(/^│ /, "", name); sub(/\/$/, "", name); print name
  }' "$doc")
((${#layers[@]} > 0)) || { echo "check_layers: no layer drawing under \"## The layers\" in $doc" >&2; exit 64; }

declare -A rank=()  # 0 for the top row
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
[[ -n ${rank[platform]+set} ]] || { echo "check_layers: the drawing in $doc has no platform/ row" >&2; exit 64; }

faults=()
declare -A reach=()  # "from to" -> the first include that makes it

# Every folder of code has its place.
for dir in "$root"/*/; do
  name=$(basename "$dir")
  [[ -n ${rank[$name]+set} ]] && continue
  [[ " ${outside[*]} " == *" $name "* ]] && continue
  if [[ -n $(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print -quit) ]]; then
    faults+=("$name/ holds code but has no row in the layer drawing of docs/architecture.md")
  fi
done

for layer in "${layers[@]}"; do
  [[ -d $root/$layer ]] || continue
  while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    dir=$(dirname "$file")
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        lib=${BASH_REMATCH[1]}
        if (( rank[$layer] < rank[platform] )) && [[ $lib =~ $wrapped ]]; then
          faults+=("$rel includes <$lib>: the game reaches the libraries only through platform/")
        fi
        continue
      fi
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
      inc=${BASH_REMATCH[1]}
      if [[ -f $dir/$inc ]]; then target=$(realpath -m --relative-to="$root" "$dir/$inc")
      elif [[ -f $root/$inc ]]; then target=$(realpath -m --relative-to="$root" "$root/$inc")
      else continue
      fi
      to=${target%%/*}
      [[ $to == "$layer" ]] && continue
      reach["$layer $to"]=${reach["$layer $to"]:-"$rel includes \"$inc\""}
      if [[ -z ${rank[$to]+set} ]]; then
        faults+=("$rel includes \"$inc\", of $to/, which is no layer of the game")
      elif (( rank[$to] < rank[$layer] )); then
        if [[ $layer == platform ]]; then
          faults+=("$rel includes \"$inc\": the runtime includes nothing of the game ($to/)")
        else
          faults+=("$rel includes \"$inc\": $to/ is drawn above $layer/")
        fi
      fi
    done < "$file"
  done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)
done

# Pairs of folders that reach each other, each pair once.
mapfile -t pairs < <(
  for pair in "${!reach[@]}"; do
    read -r from to <<<"$pair"
    [[ $from < $to && -n ${reach["$to $from"]+set} ]] || continue
    echo "$from/ and $to/ include each other: ${reach[$pair]}; ${reach["$to $from"]}"
  done | sort)
faults+=("${pairs[@]}")

if ((${#faults[@]} > 0)); then
  printf 'check_layers: %s\n' "${faults[@]}"
  top_first=$(printf '%s/ ' "${layers[@]}")
  echo "check_layers: ${#faults[@]} fault(s). The layers, top first: ${top_first% }; a file includes only its own" \
       "folder and those below it (docs/architecture.md, \"The layers\")."
  exit 1
fi
echo "check_layers: the includes of ${#layers[@]} folders hold the drawn order ($(printf '%s/ ' "${layers[@]}" | sed 's/ $//'))"
