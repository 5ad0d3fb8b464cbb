#!/usr/bin/env python3
"""Writes an embedded JBIG2 stream of a full 2480 x 3508 text page (300 dpi
A4): one Huffman-coded symbol dictionary of glyph-like symbols and one
immediate text region placing about 8000 instances of them in lines.

usage: make_jbig2_text_page.py OUT.jb2"""
import random
import struct
import sys

# ITU-T T.88 Annex B tables used here: (PREFLEN, RANGELEN, RANGELOW, kind)
# kind: "" normal, "L" lower range, "U" upper range, "O" out-of-band.
B1 = [(1, 4, 0, ""), (2, 8, 16, ""), (3, 16, 272, ""), (3, 32, 65808, "U")]
B2 = [(1, 0, 0, ""), (2, 0, 1, ""), (3, 0, 2, ""), (4, 3, 3, ""), (5, 6, 11, ""), (6, 32, 75, "U"), (6, 0, 0, "O")]
B4 = [(1, 0, 1, ""), (2, 0, 2, ""), (3, 0, 3, ""), (4, 3, 4, ""), (5, 6, 12, ""), (5, 32, 76, "U")]
B6 = [(5, 10, -2048, ""), (4, 9, -1024, ""), (4, 8, -512, ""), (4, 7, -256, ""), (5, 6, -128, ""),
      (5, 5, -64, ""), (4, 5, -32, ""), (2, 7, 0, ""), (3, 7, 128, ""), (3, 8, 256, ""), (4, 9, 512, ""),
      (4, 10, 1024, ""), (6, 32, -2049, "L"), (6, 32, 2048, "U")]
B8 = [(8, 3, -15, ""), (9, 1, -7, ""), (8, 1, -5, ""), (9, 0, -3, ""), (7, 0, -2, ""), (4, 0, -1, ""),
      (2, 1, 0, ""), (5, 0, 2, ""), (6, 0, 3, ""), (3, 4, 4, ""), (6, 1, 20, ""), (4, 4, 22, ""),
      (4, 5, 38, ""), (5, 6, 70, ""), (5, 7, 134, ""), (6, 7, 262, ""), (7, 8, 390, ""), (6, 10, 646, ""),
      (9, 32, -16, "L"), (9, 32, 1670, "U"), (2, 0, 0, "O")]
B11 = [(1, 0, 1, ""), (2, 1, 2, ""), (4, 0, 4, ""), (4, 1, 5, ""), (5, 1, 7, ""), (5, 2, 9, ""),
       (6, 2, 13, ""), (7, 2, 17, ""), (7, 3, 21, ""), (7, 4, 29, ""), (7, 5, 45, ""), (7, 6, 77, ""),
       (7, 32, 141, "U")]


def codes(table):
    """Canonical prefix codes of ITU-T T.88, B.3."""
    lens = [r[0] for r in table]
    out = [None] * len(table)
    first = 0
    count = [0] * (max(lens) + 2)
    for l in lens:
        count[l] += 1
    count[0] = 0
    for cur in range(1, max(lens) + 1):
        first = (first + count[cur - 1]) << 1
        c = first
        for i, l in enumerate(lens):
            if l == cur:
                out[i] = c
                c += 1
    return out


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def align(self):
        while self.n:
            self.put(0, 1)

    def bytes(self):
        self.align()
        return bytes(self.out)


def encode(bits, table, value):
    cs = codes(table)
    for (plen, rlen, low, kind), code in zip(table, cs):
        if value is None:
            if kind == "O":
                bits.put(code, plen)
                return
            continue
        if kind == "O":
            continue
        if kind == "L" and value <= low:
            bits.put(code, plen); bits.put(low - value, 32); return
        if kind == "U" and value >= low:
            bits.put(code, plen); bits.put(value - low, 32); return
        if kind == "" and low <= value < low + (1 << rlen):
            bits.put(code, plen); bits.put(value - low, rlen); return
    raise ValueError("value %r not in table" % (value,))


def segment(number, seg_type, data, refs=(), page=1):
    head = struct.pack(">IBB", number, seg_type, len(refs) << 5) + bytes(refs) + bytes([page])
    return head + struct.pack(">I", len(data)) + data


def main():
    rnd = random.Random(7)
    width, height = 2480, 3508
    # Glyph-like symbols: distinct heights per class (B.4 deltas are >= 1).
    symbols = []
    for h in range(18, 48):
        for _ in range(3):
            w = rnd.randint(8, 34)
            rows = []
            for y in range(h):
                row = 0
                for x in range(w):
                    edge = x < 3 or x >= w - 3 or y < 3 or y >= h - 3
                    if (edge and rnd.random() < 0.8) or rnd.random() < 0.15:
                        row |= 1 << (w - 1 - x)
                rows.append(row)
            symbols.append((w, h, rows))
    # Height classes: ascending height, ascending width inside a class.
    symbols.sort(key=lambda s: (s[1], s[0]))
    n = len(symbols)
    sd = Bits()
    prev_h = 0
    i = 0
    while i < n:
        h = symbols[i][1]
        cls = [s for s in symbols if s[1] == h]
        encode(sd, B4, h - prev_h)
        prev_h = h
        prev_w = 0
        for w, _, _ in cls:
            encode(sd, B2, w - prev_w)
            prev_w = w
        encode(sd, B2, None)
        encode(sd, B1, 0)  # BMSIZE 0: uncompressed collective bitmap
        sd.align()
        tot = sum(s[0] for s in cls)
        for y in range(h):
            row = 0
            for w, _, rows in cls:
                row = (row << w) | rows[y]
            pad = (8 - tot % 8) % 8
            row <<= pad
            sd.put(row, tot + pad)
        i += len(cls)
    encode(sd, B1, 0)  # no symbol left out of the export
    encode(sd, B1, n)
    sd_data = struct.pack(">H", 0x0001) + struct.pack(">II", n, n) + sd.bytes()

    # Text region: lines of instances, one strip per line, TOPLEFT corner.
    tr = Bits()
    code_len = max(1, (n - 1).bit_length())
    # Symbol ID table: one run code (the code length) of 1 bit.
    for r in range(35):
        tr.put(1 if r == code_len else 0, 4)
    for _ in range(n):
        tr.put(0, 1)
    tr.align()
    instances = 0
    encode(tr, B11, 1)  # STRIPT starts at -1
    strip_t = -1
    first_s = 0
    y = 120
    while y + 50 < height - 120:
        encode(tr, B11, y - strip_t)
        strip_t = y
        x = 150 + rnd.randint(0, 20)
        encode(tr, B6, x - first_s)
        first_s = x
        cur_s = x
        first = True
        while True:
            sid = rnd.randrange(n)
            w = symbols[sid][0]
            if not first:
                gap = rnd.randint(1, 6) if rnd.random() > 0.15 else rnd.randint(14, 24)
                if cur_s + 1 + gap + w > width - 150:
                    break
                encode(tr, B8, gap + 1)
                cur_s += gap + 1
            first = False
            tr.put(sid, code_len)
            cur_s += w - 1
            instances += 1
        encode(tr, B8, None)
        y += 44
    region = struct.pack(">IIiiB", width, height, 0, 0, 0)
    tr_data = region + struct.pack(">HH", 0x0011, 0x0000) + struct.pack(">I", instances) + tr.bytes()

    page = struct.pack(">IIIIBH", width, height, 300 * 100 // 254 * 100, 300 * 100 // 254 * 100, 0, 0)
    stream = (segment(0, 48, page) + segment(1, 0, sd_data) + segment(2, 6, tr_data, refs=(1,)) +
              segment(3, 49, b""))
    with open(sys.argv[1], "wb") as f:
        f.write(stream)
    print("%d symbols, %d instances, %d bytes" % (n, instances, len(stream)), file=sys.stderr)


if __name__ == "__main__":
    main()
