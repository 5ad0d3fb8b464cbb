#!/bin/sh
# Times `pdf_probe search` against `pdftotext -bbox` on the same files, in one
# run: each search of one word over the whole document is set against one
# run of pdftotext -bbox over it (the word boxes from which the same hits
# would be read). Prints the ratio (ours / pdftotext -bbox; the target is at
# most 3).
# Usage: bench/search_bench.sh [build-dir] [fixtures-dir]
set -eu
BUILD=${1:-build}
FIXTURES=${2:-../shared/fixtures}
PROBE="$BUILD/bin/pdf_probe"
[ -x "$PROBE" ] || { echo "no $PROBE: build first" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 1; }
CORPUS="$FIXTURES/pdf/corpus"
FILES="$CORPUS/tracemonkey_with_annotations.pdf $CORPUS/pdkids.pdf"
for f in $FILES; do [ -f "$f" ] || { echo "no $f" >&2; exit 1; }; done
WORDS="trace compiler the loop Kids type"
RUNS=${RUNS:-3}
now() { date +%s%N; }
t0=$(now)
i=0
while [ $i -lt "$RUNS" ]; do
  for f in $FILES; do for w in $WORDS; do "$PROBE" search "$f" "$w" >/dev/null; done; done
  i=$((i + 1))
done
t1=$(now)
i=0
while [ $i -lt "$RUNS" ]; do
  for f in $FILES; do for w in $WORDS; do pdftotext -bbox "$f" - >/dev/null; done; done
  i=$((i + 1))
done
t2=$(now)
n=$((RUNS * 2 * 6))
ours=$(( (t1 - t0) / n / 1000 ))
theirs=$(( (t2 - t1) / n / 1000 ))
echo "pdf_probe search: ${ours} us per search"
echo "pdftotext -bbox: ${theirs} us per run"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours/pdftotext -bbox): %.3f (target <= 3)\n", a / b }'
