#!/bin/sh
# Times `pdf_probe text` on a page of 100,000 one-glyph text elements (a Tm
# before each glyph, Helvetica) against `pdftotext` on the same page, in one
# run, and prints the ratio (ours / pdftotext; the target is at most 5).
# Usage: bench/text_export_bench.sh [build-dir]
set -eu
BUILD=${1:-build}
PROBE="$BUILD/bin/pdf_probe"
[ -x "$PROBE" ] || { echo "no $PROBE: build first" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
FILE="$DIR/elements.pdf"
python3 - "$FILE" <<'PY'
import sys
# 100,000 glyphs on a 250 x 400 grid of 2.4 x 2 point cells, each placed by
# its own text matrix.
parts = ["BT /F1 2 Tf"]
letters = "abcdefghijklmnopqrstuvwxyz"
n = 0
for row in range(400):
    for col in range(250):
        parts.append("1 0 0 1 %.1f %.1f Tm (%s) Tj" % (6 + col * 2.4, 790 - row * 1.95, letters[n % 26]))
        n += 1
parts.append("ET")
content = "\n".join(parts).encode()
objs = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
]
out = bytearray(b"%PDF-1.4\n")
offs = []
for i, o in enumerate(objs, 1):
    offs.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for o in offs:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
PY
RUNS=${RUNS:-3}
now() { date +%s%N; }
t0=$(now)
i=0; while [ $i -lt "$RUNS" ]; do "$PROBE" text "$FILE" >/dev/null; i=$((i + 1)); done
t1=$(now)
i=0; while [ $i -lt "$RUNS" ]; do pdftotext "$FILE" - >/dev/null; i=$((i + 1)); done
t2=$(now)
ours=$(( (t1 - t0) / RUNS / 1000 ))
theirs=$(( (t2 - t1) / RUNS / 1000 ))
echo "pdf_probe text: ${ours} us per run"
echo "pdftotext: ${theirs} us per run"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours/pdftotext): %.3f (target <= 5)\n", a / b }'
