#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh FUZZ_BUILD_DIR TARGET SECONDS [libFuzzer options]
#
# Seeds come from the real files (copied for the run); what the fuzzer finds beyond them grows in
# FUZZ_BUILD_DIR/corpus/TARGET, kept between runs. The fuzzer's output is in
# FUZZ_BUILD_DIR/logs/TARGET-SECONDSs.log. A fault is written
# as FUZZ_BUILD_DIR/findings/TARGET/crash-* (or timeout-*, leak-*, oom-*) and fails the run.
# Exit status 77 (skipped) when HE_SKIP_FUZZ is set to anything but 0. A target that is not built
# fails the run: `make test` builds the fuzz targets first, so a missing one is a broken build, not
# something to pass over.
set -euo pipefail

build=$1 target=$2 seconds=$3
shift 3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(dirname "$here")
bin=$build/fuzz/fuzz_$target

if [[ -n ${HE_SKIP_FUZZ:-} && ${HE_SKIP_FUZZ} != 0 ]]; then
  echo "fuzz $target: skipped (HE_SKIP_FUZZ is set)"
  exit 77
fi
if [[ ! -x $bin ]]; then
  echo "fuzz $target: FAILED: $bin is not built (make fuzz-build builds it, with clang;" \
       "HE_SKIP_FUZZ=1 leaves the fuzz targets out)" >&2
  exit 1
fi

seeds=$(mktemp -d "${TMPDIR:-/tmp}/he_seeds_$target.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
corpus=$build/corpus/$target
findings=$build/findings/$target
log=$build/logs/$target-${seconds}s.log
mkdir -p "$corpus" "$findings" "$build/logs"
case $target in
  content_xml)
    # "FOLDER\n" then the file: the folder of the pack it belongs in.
    while IFS= read -r -d '' f; do
      rel=${f#"$src/content/"}
      dir=$(dirname "$rel")
      [[ $dir == . ]] && dir=
      { printf '%s\n' "$dir"; cat "$f"; } >"$seeds/$(tr / _ <<<"$rel")"
    done < <(find "$src/content" -name '*.xml' -print0)
    ;;
  content_svg)
    while IFS= read -r -d '' f; do
      rel=${f#"$src/content/"}
      cp "$f" "$seeds/$(tr / _ <<<"$rel")"
    done < <(find "$src/content" -name '*.svg' -print0)
    cp "$src"/fuzz/seeds/content_svg/* "$seeds/"  # embedded pictures and documents, style sheets
    ;;
  script)
    cp "$src"/tests/scenarios/*.txt "$src"/tests/window/*.txt "$seeds/"
    ;;
  feed)
    cp "$src"/fuzz/seeds/feed/* "$seeds/"
    ;;
  *)
    echo "fuzz $target: no seeds known for it (add them in fuzz/run.sh)" >&2
    exit 1
    ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzz $target: ${seconds}s from $(find "$seeds" -type f | wc -l) seeds and $(find "$corpus" -type f | wc -l) found before"
"$bin" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" 2>"$log" || {
  status=$?
  tail -n 60 "$log"
  echo "fuzz $target: FAULT (status $status); the input is in $findings/"
  exit 1
}
grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
echo "fuzz $target: clean"
