#!/usr/bin/env bash
# Times leafpress on pages of one path of 10^6 segments (random strokes,
# a dense outline that flattens, a zigzag that does not) followed by a
# filled square, against `mutool draw -r 150` on the same pages (given at
# most 20 s a page), in one run; prints the milliseconds, the ratio, and
# whether the square after the path was drawn. The target: every page
# under a second, the square drawn.
#
#   bench/long_path_bench.sh [BUILD_DIR] [SEGMENTS] [ROUNDS]
set -euo pipefail

BUILD=${1:-build}
SEGMENTS=${2:-1000000}
ROUNDS=${3:-3}
LEAFPRESS=$(realpath "$BUILD/bin/leafpress")
[ -x "$LEAFPRESS" ] || { echo "missing $LEAFPRESS (build the leafpress target)" >&2; exit 2; }
for t in mutool python3; do command -v $t >/dev/null || { echo "missing $t" >&2; exit 2; }; done
HERE=$(dirname "$(realpath "$0")")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
# The best of ROUNDS runs of the command, in seconds.
best_of() {
  local best="" t0 t1 r
  for ((r = 0; r < ROUNDS; r++)); do
    t0=$(now)
    "$@" >/dev/null 2>&1 || true
    t1=$(now)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; print ($3 == "" || d < $3) ? d : $3}')
  done
  echo "$best"
}

# Black at the square's middle, page point (450, 150), in the 150 dpi BMP.
square_drawn() {
  python3 - "$1" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
off, w, h, bpp = struct.unpack_from("<I", d, 10)[0], *struct.unpack_from("<iiHH", d, 18)[:2], struct.unpack_from("<H", d, 28)[0]
x, y = 450 * 150 // 72, 150 * 150 // 72
row = y if h > 0 else abs(h) - 1 - y
stride = (w * bpp // 8 + 3) & ~3
p = d[off + row * stride + x * bpp // 8: off + row * stride + x * bpp // 8 + 3]
print("yes" if max(p) < 40 else "NO")
EOF
}

status=0
for kind in random dense zigzag; do
  pdf="$WORK/$kind.pdf"
  python3 "$HERE/make_long_path_pdf.py" "$kind" "$SEGMENTS" > "$pdf"
  mkdir -p "$WORK/out"
  ours=$(best_of "$LEAFPRESS" "$pdf" 1 "$WORK/out")
  ref=$(best_of timeout 20 mutool draw -q -r 150 -c rgb -F pnm -o "$WORK/ref.pnm" "$pdf" 1)
  drawn=$(square_drawn "$WORK/out/Page1.bmp")
  echo "$kind: $SEGMENTS segments, leafpress $(echo "$ours" | awk '{printf "%.0f", 1000 * $1}') ms," \
       "mutool draw $(echo "$ref" | awk '{printf "%.0f", 1000 * $1}') ms, ratio" \
       "$(echo "$ours $ref" | awk '{printf "%.2f", $1 / $2}'), square drawn: $drawn"
  echo "$ours" | awk '{exit ($1 < 1.0) ? 0 : 1}' || status=1
  [ "$drawn" = yes ] || status=1
done
exit $status
