#!/usr/bin/env python3
"""Writes a one-page PDF (A4) whose content is one path of SEGMENTS line
segments, painted, then a filled black square at (400, 100) .. (500, 200):

  random  segments between random points of the page, stroked
  dense   a closed square walked in steps far below a pixel, filled
  zigzag  a zigzag of 2-point teeth across the page, row after row, filled

    make_long_path_pdf.py KIND SEGMENTS > page.pdf
"""
import random
import sys

kind, segments = sys.argv[1], int(sys.argv[2])
rnd = random.Random(11)
parts = ["0 0 1 RG 0 0 1 rg 0.5 w "]
if kind == "random":
    parts.append("300 400 m ")
    parts += ["%d %d l " % (rnd.randrange(595), rnd.randrange(842)) for _ in range(segments)]
    parts.append("S ")
elif kind == "dense":
    side = segments // 4
    parts.append("100 300 m ")
    for s in range(4):
        for i in range(1, side + 1):
            t = 200.0 * i / side
            x, y = [(100 + t, 300), (300, 300 + t), (300 - t, 500), (100, 500 - t)][s]
            parts.append("%.4f %.4f l " % (x, y))
    parts.append("h f ")
elif kind == "zigzag":
    parts.append("20 20 m ")
    per_row = 280
    for i in range(segments):
        row, col = divmod(i, per_row)
        x = 20 + 2 * (col if row % 2 == 0 else per_row - col)
        y = 20 + row * 0.25 + (2 if i % 2 else 0)
        parts.append("%d %.2f l " % (x, y))
    parts.append("f ")
else:
    sys.exit("kind: random, dense or zigzag")
parts.append("0 g 400 100 100 100 re f")
content = "".join(parts).encode()

objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
out = bytearray(b"%PDF-1.7\n")
offsets = []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
sys.stdout.buffer.write(bytes(out))
