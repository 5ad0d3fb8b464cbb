#!/bin/sh
# Times `pdf_probe objects` on the largest fixture PDF against qpdf listing
# the same objects (`qpdf --show-xref` plus `qpdf --json`), in one run, and
# prints the ratio (ours / qpdf; below 1 means faster).
# Usage: bench/pdf_probe_bench.sh [build-dir] [fixtures-dir]
set -eu
BUILD=${1:-build}
FIXTURES=${2:-../shared/fixtures}
PROBE="$BUILD/bin/pdf_probe"
[ -x "$PROBE" ] || { echo "no $PROBE: build first" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is not installed" >&2; exit 1; }
FILE=$(find "$FIXTURES/pdf" -name '*.pdf' -type f -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
[ -n "$FILE" ] || { echo "no PDF fixtures under $FIXTURES/pdf" >&2; exit 1; }
RUNS=${RUNS:-20}

now() { date +%s%N; }
t0=$(now)
i=0; while [ $i -lt "$RUNS" ]; do "$PROBE" objects "$FILE" >/dev/null; i=$((i + 1)); done
t1=$(now)
i=0; while [ $i -lt "$RUNS" ]; do qpdf --show-xref "$FILE" >/dev/null; qpdf --json "$FILE" >/dev/null; i=$((i + 1)); done
t2=$(now)
ours=$(( (t1 - t0) / RUNS / 1000 ))
theirs=$(( (t2 - t1) / RUNS / 1000 ))
echo "file: $FILE"
echo "pdf_probe objects: ${ours} us per run"
echo "qpdf --show-xref + --json: ${theirs} us per run"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours/qpdf): %.3f\n", a / b }'
