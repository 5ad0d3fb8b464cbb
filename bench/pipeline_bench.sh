#!/usr/bin/env bash
# Times the conversion of a library of CBZ books of 1240x1754 JPEG pages by
# the conversion pipeline (all cores) against `xargs -P$(nproc) cwebp` with
# the same parameters on the same pages, in one run, and prints the ratio.
#
#   bench/pipeline_bench.sh [BUILD_DIR] [PAGES] [BOOKS]
# The target is a ratio of at most 1.15.
set -euo pipefail

BUILD=${1:-build}
PAGES=${2:-48}
BOOKS=${3:-2}
TOOL="$BUILD/bin/bench_pipeline"
[ -x "$TOOL" ] || { echo "missing $TOOL (configure with -DSV_BUILD_BENCH=ON and build the bench targets first)" >&2; exit 2; }
TOOL=$(realpath "$TOOL")
HERE=$(dirname "$(realpath "$0")")
# shellcheck source=bench_lib.sh
. "$HERE/bench_lib.sh"
require_tools cwebp cjpeg zip python3

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/pages"

make_jpeg_pages "$WORK/pages" "$PAGES"

# The same pages as CBZ books (stored), PAGES / BOOKS pages each.
mkdir "$WORK/books"
per=$(( (PAGES + BOOKS - 1) / BOOKS ))
ls "$WORK"/pages/*.jpg | split -l "$per" - "$WORK/list."
i=0
for l in "$WORK"/list.*; do
  i=$((i + 1))
  (cd "$WORK/pages" && xargs -a "$l" -n 1 basename | zip -q -0 -X "$WORK/books/book$i.cbz" -@)
done

cores=$(nproc)
reference() {
  rm -rf "$WORK/ref"; mkdir "$WORK/ref"; cp "$WORK"/pages/*.jpg "$WORK/ref/"
  local t0 t1
  t0=$(date +%s.%N)
  ls "$WORK"/ref/*.jpg | xargs -P"$cores" -I{} cwebp -q 75 -mt -quiet {} -o {}.webp
  t1=$(date +%s.%N)
  seconds_between "$t0" "$t1"
}
ours() {
  rm -rf "$WORK/lib"; mkdir "$WORK/lib"; cp "$WORK"/books/*.cbz "$WORK/lib/"
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$WORK/lib" && "$TOOL" ./*.cbz >/dev/null) || { echo "conversion failed" >&2; exit 1; }
  t1=$(date +%s.%N)
  seconds_between "$t0" "$t1"
}

reference >/dev/null  # warm the caches and the tool
best_ref=""; best_ours=""
for _ in 1 2 3; do
  r=$(reference); o=$(ours)
  best_ref=$(smaller_of "$r" "$best_ref")
  best_ours=$(smaller_of "$o" "$best_ours")
done
echo "pages: $PAGES in $BOOKS books, $cores cores"
echo "pipeline:        ${best_ours} s"
echo "xargs cwebp:     ${best_ref} s"
echo "$best_ours $best_ref" | awk '{r = $1 / $2; printf "ratio: %.2f (target <= 1.15) %s\n", r, (r <= 1.15 ? "PASS" : "FAIL"); exit (r <= 1.15 ? 0 : 1)}'
