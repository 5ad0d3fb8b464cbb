#!/bin/sh
# Times `pdf_probe images --type mtiff` (every page of tracemonkey into one
# multi-page TIFF at 96 dpi) against `pdftoppm -r 96 -tiff` writing the
# same pages, one run each, and prints the ratio (ours / pdftoppm; the
# target is at most 1.5).
# Usage: bench/images_bench.sh [build-dir] [fixtures-dir]
set -eu
BUILD=${1:-build}
FIXTURES=${2:-../shared/fixtures}
PROBE="$BUILD/bin/pdf_probe"
FILE="$FIXTURES/pdf/corpus/tracemonkey_with_annotations.pdf"
[ -x "$PROBE" ] || { echo "no $PROBE: build first" >&2; exit 1; }
[ -f "$FILE" ] || { echo "no $FILE" >&2; exit 1; }
command -v pdftoppm >/dev/null || { echo "pdftoppm is not installed" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
mkdir "$OUT/ours" "$OUT/theirs"

now() { date +%s%N; }
t0=$(now)
"$PROBE" images "$FILE" "$OUT/ours" --type mtiff >/dev/null
t1=$(now)
pdftoppm -r 96 -tiff "$FILE" "$OUT/theirs/page"
t2=$(now)
ours=$(( (t1 - t0) / 1000000 ))
theirs=$(( (t2 - t1) / 1000000 ))
echo "file: $FILE ($(ls "$OUT/theirs" | wc -l) pages)"
echo "pdf_probe images --type mtiff: ${ours} ms"
echo "pdftoppm -r 96 -tiff: ${theirs} ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours/pdftoppm): %.3f (target <= 1.5)\n", a / b }'
