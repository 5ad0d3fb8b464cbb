# Steps shared by the pipeline benchmarks; sourced by them, not run.

# require_tools NAME...: stops the benchmark when one is not on PATH.
require_tools() {
  local t
  for t in "$@"; do command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 2; }; done
}

# make_jpeg_pages DIR COUNT: COUNT scanned-page-like 1240x1754 pages
# (smooth shading, panels and some grain) as DIR/pNNN.jpg, quality 90.
make_jpeg_pages() {
  python3 - "$1" "$2" <<'PY'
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
  local f
  for f in "$1"/*.ppm; do cjpeg -quality 90 "$f" > "${f%.ppm}.jpg"; rm "$f"; done
}

# seconds_between T0 T1: T1 - T0, both as `date +%s.%N` gives them.
seconds_between() { echo "$1 $2" | awk '{print $2 - $1}'; }

# smaller_of A B: the smaller of two times; A when B is empty.
smaller_of() { echo "$1 $2" | awk '{print ($2 == "" || $1 < $2) ? $1 : $2}'; }
