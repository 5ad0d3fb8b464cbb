#!/usr/bin/env bash
# Times the CRC test of a 300 MB CBZ of stored pages by TZipFile against
# `unzip -tq` on the same file, in one run, and prints the ratio.
#
#   bench/zip_test_bench.sh [BUILD_DIR] [SIZE_MB]
# The target is a ratio of at most 1.5.
set -euo pipefail

BUILD=${1:-build}
SIZE_MB=${2:-300}
TOOL="$BUILD/bin/bench_zip_test"
[ -x "$TOOL" ] || { echo "missing $TOOL (configure with -DSV_BUILD_BENCH=ON and build the bench targets first)" >&2; exit 2; }
command -v unzip >/dev/null || { echo "missing unzip" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Pages of incompressible data, about 1 MB each, stored as a CBZ holds them.
mkdir "$WORK/pages"
for i in $(seq -w 1 "$SIZE_MB"); do
  head -c $((1000000 + RANDOM)) /dev/urandom > "$WORK/pages/$i.webp"
done
(cd "$WORK/pages" && zip -q -0 -X "$WORK/book.cbz" ./*.webp)
ls -l "$WORK/book.cbz" | awk '{printf "archive: %.0f MB\n", $5 / 1e6}'

best() {  # best wall time of 5 runs, in seconds
  local best=""
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; if ($3 == "" || d < $3) print d; else print $3}')
  done
  echo "$best"
}

# Warm the page cache so both read from memory.
cat "$WORK/book.cbz" >/dev/null
ours=$(best "$TOOL" "$WORK/book.cbz")
theirs=$(best unzip -tq "$WORK/book.cbz")
echo "TZipFile.Test: ${ours} s"
echo "unzip -tq:     ${theirs} s"
echo "$ours $theirs" | awk '{r = $1 / $2; printf "ratio: %.2f (target <= 1.5) %s\n", r, (r <= 1.5 ? "PASS" : "FAIL"); exit (r <= 1.5 ? 0 : 1)}'
