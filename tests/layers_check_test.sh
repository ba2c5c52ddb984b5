#!/usr/bin/env bash
# The layer check (tools/check_layers.sh) on small trees: one that holds, and one fault of each
# kind it must name. Each case is a base tree plus a few files; the check's status and the line
# it must print are the case's.
#
# Usage: tests/layers_check_test.sh tools/check_layers.sh
set -euo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A drawing as docs/architecture.md draws it, and files that keep to it: a relative include in a
# subfolder, an include found beside its file before the root, a generated header found nowhere.
base() {
  local t=$1
  mkdir -p "$t/docs" "$t/top" "$t/mid" "$t/low" "$t/platform/hosts" "$t/platform/content" "$t/content" "$t/tests"
  cat >"$t/docs/architecture.md" <<'EOF'
# How it is put together

## The layers

```
 ┌──────────────────────────────┐
 │ top/      the wiring         │
 │ mid/      the middle, on two │
 │           lines              │
 │ low/      the bottom         │
 ├──────── bound by name ───────┤
 │ platform/ the runtime        │
 │ content/  data               │
 └──────────────────────────────┘
```

Some text │ not/ a row, outside the drawing.

## Another section

```
 │ late/ a box in another section is no drawing of the layers
```
EOF
  printf '#include "mid/m.h"\n#include "low/l.h"\n#include "platform/p.h"\n' >"$t/top/main.cpp"
  printf '#pragma once\n#include "low/l.h"\n#include <string>\n' >"$t/mid/m.h"
  printf '#include "m.h"\n#include "build_settings.h"\n' >"$t/mid/m.cpp"
  printf '#pragma once\n#include "platform/p.h"\n' >"$t/low/l.h"
  printf '#pragma once\n#include <SDL.h>\n' >"$t/platform/p.h"
  printf '#include "../p.h"\n#include "content/c.h"\n' >"$t/platform/hosts/h.cpp"
  printf '#pragma once\n' >"$t/platform/content/c.h"
  printf '<symbol name="x"/>\n' >"$t/content/x.xml"
  printf '#include "top/main.cpp"\n#include "mid/m.h"\n' >"$t/tests/t.cpp"
}

failures=0
# case NAME STATUS EXPECTED_LINE [FILE CONTENT]...
case_() {
  local name=$1 want=$2 line=$3
  shift 3
  local t=$work/$name
  base "$t"
  while (($# >= 2)); do
    mkdir -p "$(dirname "$t/$1")"
    printf '%b' "$2" >"$t/$1"
    shift 2
  done
  local out status=0
  out=$(bash "$check" "$t" 2>&1) || status=$?
  if [[ $status != "$want" ]] || ! grep -qF -- "$line" <<<"$out"; then
    echo "FAIL $name: status $status (wanted $want), output:"
    sed 's/^/  /' <<<"$out"
    echo "  wanted a line with: $line"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

case_ holds 0 "the includes of 5 folders hold the drawn order (top/ mid/ low/ platform/ content/"
case_ upward 1 'low/l.cpp includes "mid/m.h": mid/ is drawn above low/' \
  low/l.cpp '#include "mid/m.h"\n'
case_ upward_relative 1 'low/l.cpp includes "../top/w.h": top/ is drawn above low/' \
  low/l.cpp '#include "../top/w.h"\n' top/w.h '#pragma once\n'
case_ each_other 1 'low/ and mid/ include each other: low/l.cpp includes "mid/m.h"; mid/m.h includes "low/l.h"' \
  low/l.cpp '#include "mid/m.h"\n'
case_ platform_reaches_game 1 'platform/hosts/h.cpp includes "low/l.h": the runtime includes nothing of the game (low/)' \
  platform/hosts/h.cpp '#include "low/l.h"\n'
case_ platform_reaches_game_relative 1 'platform/hosts/g.cpp includes "../../mid/m.h": the runtime includes nothing of the game (mid/)' \
  platform/hosts/g.cpp '  #  include "../../mid/m.h"\n'
case_ undrawn_folder 1 'extra/ holds code but has no row in the layer drawing' \
  extra/e.cpp '#include "low/l.h"\n'
case_ no_layer 1 'mid/m.cpp includes "tests/t.h", of tests/, which is no layer of the game' \
  mid/m.cpp '#include "tests/t.h"\n' tests/t.h '#pragma once\n'
case_ wrapped_library 1 'mid/m.cpp includes <cairo.h>: the game reaches the libraries only through platform/' \
  mid/m.cpp '#include <cairo.h>\n'
case_ no_drawing 64 'no layer drawing under "## The layers"' \
  docs/architecture.md '# Nothing drawn\n'

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
