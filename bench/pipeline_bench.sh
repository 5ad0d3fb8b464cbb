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
[ -x "$TOOL" ] || { echo "missing $TOOL (build the bench targets first)" >&2; exit 2; }
TOOL=$(realpath "$TOOL")
for t in cwebp cjpeg zip python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 2; }; done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/pages"

# Scanned-page-like content: smooth shading, panels and some grain.
python3 - "$WORK/pages" "$PAGES" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
w, h = 1240, 1754
rnd = random.Random(1)
# One shaded, grainy sheet; each page is the sheet scrolled and re-tinted.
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
  echo "$t0 $t1" | awk '{print $2 - $1}'
}
ours() {
  rm -rf "$WORK/lib"; mkdir "$WORK/lib"; cp "$WORK"/books/*.cbz "$WORK/lib/"
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$WORK/lib" && "$TOOL" ./*.cbz >/dev/null) || { echo "conversion failed" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{print $2 - $1}'
}

reference >/dev/null  # warm the caches and the tool
best_ref=""; best_ours=""
for _ in 1 2 3; do
  r=$(reference); o=$(ours)
  best_ref=$(echo "$r $best_ref" | awk '{print ($2 == "" || $1 < $2) ? $1 : $2}')
  best_ours=$(echo "$o $best_ours" | awk '{print ($2 == "" || $1 < $2) ? $1 : $2}')
done
echo "pages: $PAGES in $BOOKS books, $cores cores"
echo "pipeline:        ${best_ours} s"
echo "xargs cwebp:     ${best_ref} s"
echo "$best_ours $best_ref" | awk '{r = $1 / $2; printf "ratio: %.2f (target <= 1.15) %s\n", r, (r <= 1.15 ? "PASS" : "FAIL"); exit (r <= 1.15 ? 0 : 1)}'
