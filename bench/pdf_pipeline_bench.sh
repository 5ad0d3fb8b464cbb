#!/usr/bin/env bash
# Times the conversion of one 40-page PDF book of 1240x1754 JPEG pages by
# the conversion pipeline (each page rendered by leafpress, then encoded)
# against the conversion of the same pages from a CBZ book, in one run, and
# prints the ratio. The target is a ratio of at most 1.3.
#
#   bench/pdf_pipeline_bench.sh [BUILD_DIR] [PAGES] [ROUNDS]
set -euo pipefail

BUILD=${1:-build}
PAGES=${2:-40}
ROUNDS=${3:-3}
TOOL="$BUILD/bin/bench_pipeline"
[ -x "$TOOL" ] || { echo "missing $TOOL (configure with -DSV_BUILD_BENCH=ON and build the bench targets first)" >&2; exit 2; }
[ -x "$BUILD/bin/leafpress" ] || { echo "missing $BUILD/bin/leafpress" >&2; exit 2; }
TOOL=$(realpath "$TOOL")
HERE=$(dirname "$(realpath "$0")")
# shellcheck source=bench_lib.sh
. "$HERE/bench_lib.sh"
require_tools cwebp cjpeg zip python3

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/pages"

make_jpeg_pages "$WORK/pages" "$PAGES"

mkdir "$WORK/books"
(cd "$WORK/pages" && zip -q -0 -X "$WORK/books/book.cbz" ./*.jpg)
python3 "$HERE/make_jpeg_pdf.py" "$WORK/books/book.pdf" "$WORK"/pages/*.jpg

# Seconds to convert one book in a fresh library folder.
convert() {
  local book=$1 t0 t1
  rm -rf "$WORK/lib"; mkdir "$WORK/lib"; cp "$WORK/books/$book" "$WORK/lib/"
  t0=$(date +%s.%N)
  (cd "$WORK/lib" && "$TOOL" "$book" >/dev/null) || { echo "conversion of $book failed" >&2; exit 1; }
  t1=$(date +%s.%N)
  seconds_between "$t0" "$t1"
}

convert book.cbz >/dev/null  # warm the caches and the tools
best_pdf=""; best_cbz=""
for ((r = 0; r < ROUNDS; r++)); do
  c=$(convert book.cbz); p=$(convert book.pdf)
  best_cbz=$(smaller_of "$c" "$best_cbz")
  best_pdf=$(smaller_of "$p" "$best_pdf")
done
echo "pages: $PAGES, $(nproc) cores"
echo "PDF book:  ${best_pdf} s"
echo "CBZ book:  ${best_cbz} s"
echo "$best_pdf $best_cbz" | awk '{r = $1 / $2; printf "ratio: %.2f (target <= 1.3) %s\n", r, (r <= 1.3 ? "PASS" : "FAIL"); exit (r <= 1.3 ? 0 : 1)}'
