#!/bin/sh
# Times `pdf_probe merge` of 40 copies of page_with_number.pdf against
# `qpdf --empty --pages FILE... -- OUT`, one run each, and prints the ratio
# (ours / qpdf; the target is at most 3). Both outputs are checked by
# `qpdf --check` and must hold 40 x 17 pages.
# Usage: bench/merge_bench.sh [build-dir] [fixtures-dir]
set -eu
BUILD=${1:-build}
FIXTURES=${2:-../shared/fixtures}
PROBE="$BUILD/bin/pdf_probe"
[ -x "$PROBE" ] || { echo "no $PROBE: build first" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is not installed" >&2; exit 1; }
FILE="$FIXTURES/pdf/corpus/page_with_number.pdf"
[ -f "$FILE" ] || { echo "no $FILE" >&2; exit 1; }
COPIES=${COPIES:-40}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ARGS=""
i=0; while [ $i -lt "$COPIES" ]; do ARGS="$ARGS $FILE"; i=$((i + 1)); done

now() { date +%s%N; }
t0=$(now)
# shellcheck disable=SC2086
"$PROBE" merge "$TMP/ours.pdf" $ARGS >/dev/null
t1=$(now)
# shellcheck disable=SC2086
qpdf --empty --pages $ARGS -- "$TMP/qpdf.pdf"
t2=$(now)
for f in ours qpdf; do
  qpdf --check "$TMP/$f.pdf" >/dev/null || { echo "$f.pdf fails qpdf --check" >&2; exit 1; }
  n=$(qpdf --show-npages "$TMP/$f.pdf")
  [ "$n" -eq $((COPIES * 17)) ] || { echo "$f.pdf has $n pages" >&2; exit 1; }
done
ours=$(( (t1 - t0) / 1000 ))
theirs=$(( (t2 - t1) / 1000 ))
echo "pdf_probe merge of $COPIES copies: ${ours} us, $(wc -c <"$TMP/ours.pdf") bytes"
echo "qpdf --empty --pages: ${theirs} us, $(wc -c <"$TMP/qpdf.pdf") bytes"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours/qpdf): %.3f (target <= 3)\n", a / b }'
