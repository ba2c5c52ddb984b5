#!/usr/bin/env bash
# Checks that the C and C++ sources follow the tree's .clang-format: names each file that does
# not, with the first lines clang-format would change, and exits 1. With --fix it formats them in
# place instead. Tables written a row a line keep their layout between `// clang-format off` and
# `// clang-format on`.
#
# Usage: tools/check_format.sh [--fix] [SOURCE_ROOT]   (the tree this script is in unless given)
# Exit status: 0 when every file follows the style, 1 when one does not (or clang-format is
# missing: tools/deps.sh installs it with the test tools), 64 for a bad call.
set -euo pipefail

fix=0
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
[[ $# -le 1 ]] || { echo "usage: tools/check_format.sh [--fix] [SOURCE_ROOT]" >&2; exit 64; }
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
command -v clang-format >/dev/null || { echo "check_format: no clang-format (tools/deps.sh test installs it)" >&2; exit 1; }
cd "$root"
[[ -f .clang-format ]] || { echo "check_format: no .clang-format in $root" >&2; exit 64; }

# Every folder of code; a build folder anywhere below is not the tree's.
mapfile -t files < <(find app game scene panels objects state platform tests tools bench fuzz \
  -name build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print 2>/dev/null | sort)
bad=0
for f in "${files[@]}"; do
  if ((fix)); then
    clang-format -i --style=file "$f"
  elif ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "$f does not follow .clang-format; clang-format would change:"
    clang-format --style=file "$f" | diff "$f" - | head -n 8 || true
    bad=1
  fi
done
if ((bad)); then
  echo "check_format: run tools/check_format.sh --fix to format them"
  exit 1
fi
echo "check_format: ${#files[@]} files follow .clang-format"
