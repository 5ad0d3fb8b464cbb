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
[ -x "$TOOL" ] || { echo "missing $TOOL (build the bench targets first)" >&2; exit 2; }
[ -x "$BUILD/bin/leafpress" ] || { echo "missing $BUILD/bin/leafpress" >&2; exit 2; }
TOOL=$(realpath "$TOOL")
for t in cwebp cjpeg zip python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 2; }; done
HERE=$(dirname "$(realpath "$0")")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/pages"

# Scanned-page-like content: smooth shading, panels and some grain.
python3 - "$WORK/pages" "$PAGES" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
w, h = 1240, 1754
rnd = random.Random(1)
grain = bytes(rnd.randrange(0, 24) for _ in range(w * 3 + 997))
rows = []
for y in range(h):
    v0 = y * 255 // h
    row = bytearray((((v0 + (x // 3) * 128 // w) * (1 + x % 3)) + (40 if (y // 220) % 2 else 0)) % 256
                    for x in range(w * 3))
    if y % 3 == 0:
        off = (y * 131) % 997
        row = bytearray(a ^ b for a, b in zip(row, grain[off:off + w * 3]))
    rows.append(bytes(row))
for n in range(count):
    shift = (n * 149) % h
    with open(os.path.join(folder, "p%03d.ppm" % n), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(b"".join(rows[shift:] + rows[:shift]))
PY
for f in "$WORK"/pages/*.ppm; do cjpeg -quality 90 "$f" > "${f%.ppm}.jpg"; rm "$f"; done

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
  echo "$t0 $t1" | awk '{print $2 - $1}'
}

convert book.cbz >/dev/null  # warm the caches and the tools
best_pdf=""; best_cbz=""
for ((r = 0; r < ROUNDS; r++)); do
  c=$(convert book.cbz); p=$(convert book.pdf)
  best_cbz=$(echo "$c $best_cbz" | awk '{print ($2 == "" || $1 < $2) ? $1 : $2}')
  best_pdf=$(echo "$p $best_pdf" | awk '{print ($2 == "" || $1 < $2) ? $1 : $2}')
done
echo "pages: $PAGES, $(nproc) cores"
echo "PDF book:  ${best_pdf} s"
echo "CBZ book:  ${best_cbz} s"
echo "$best_pdf $best_cbz" | awk '{r = $1 / $2; printf "ratio: %.2f (target <= 1.3) %s\n", r, (r <= 1.3 ? "PASS" : "FAIL"); exit (r <= 1.3 ? 0 : 1)}'
