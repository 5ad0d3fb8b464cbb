#!/usr/bin/env bash
# Times leafpress per page, process start included, against
# `mutool draw -r 150 -c rgb -F pnm` on the same pages, in one run, and prints the ratios:
#   - the JPEG pages of the shared book test.pdf (target <= 1.0);
#   - text and vector pages made by ghostscript (target <= 1.2).
# Both write an uncompressed bitmap (BMP for leafpress, PNM for mutool).
#
#   bench/leafpress_bench.sh [BUILD_DIR] [FIXTURES_DIR] [ROUNDS]
set -euo pipefail

BUILD=${1:-build}
FIXTURES=${2:-../shared/fixtures}
ROUNDS=${3:-5}
LEAFPRESS=$(realpath "$BUILD/bin/leafpress")
BOOK=$(realpath "$FIXTURES/books/test.pdf")
[ -x "$LEAFPRESS" ] || { echo "missing $LEAFPRESS (build the leafpress target)" >&2; exit 2; }
[ -f "$BOOK" ] || { echo "missing $BOOK" >&2; exit 2; }
for t in mutool gs python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 2; }; done
HERE=$(dirname "$(realpath "$0")")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$HERE/make_text_pdf.py" 4 > "$WORK/text.ps"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$WORK/text.pdf" "$WORK/text.ps"

now() { date +%s.%N; }
# Seconds for every page of PDF, one process per page, ROUNDS times; the
# best round.
time_pages() {
  local kind=$1 pdf=$2 pages=$3 best="" t0 t1 n r
  for ((r = 0; r < ROUNDS; r++)); do
    rm -rf "$WORK/out"; mkdir "$WORK/out"
    t0=$(now)
    for ((n = 1; n <= pages; n++)); do
      if [ "$kind" = leafpress ]; then
        "$LEAFPRESS" "$pdf" "$n" "$WORK/out" >/dev/null
      else
        mutool draw -q -r 150 -c rgb -F pnm -o "$WORK/out/p$n.pnm" "$pdf" "$n" 2>/dev/null
      fi
    done
    t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; print ($3 == "" || d < $3) ? d : $3}')
  done
  echo "$best"
}

status=0
report() {
  local name=$1 pdf=$2 target=$3 pages ours ref
  pages=$(mutool info "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  time_pages mutool "$pdf" "$pages" >/dev/null  # warm the caches
  ours=$(time_pages leafpress "$pdf" "$pages")
  ref=$(time_pages mutool "$pdf" "$pages")
  echo "$name: $pages page(s), leafpress $(echo "$ours $pages" | awk '{printf "%.1f", 1000 * $1 / $2}') ms/page," \
       "mutool draw $(echo "$ref $pages" | awk '{printf "%.1f", 1000 * $1 / $2}') ms/page"
  echo "$ours $ref $target" | awk '{r = $1 / $2; printf "  ratio: %.2f (target <= %.1f) %s\n", r, $3, (r <= $3 ? "PASS" : "FAIL")}'
  echo "$ours $ref $target" | awk '{exit ($1 / $2 <= $3) ? 0 : 1}' || status=1
}
report "JPEG pages (test.pdf)" "$BOOK" 1.0
report "text and vector pages" "$WORK/text.pdf" 1.2
exit $status
