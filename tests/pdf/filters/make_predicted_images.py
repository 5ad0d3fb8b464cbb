#!/usr/bin/env python3
"""Writes test images for the stream predictors into the folder given.

For PNG: real PNG files (every filter type, cycling per row) at each bit
depth and colour type, with the unfiltered scanlines beside each as .raw.
For TIFF predictor 2: zlib data of horizontally differenced rows (TIFF 6.0,
section 14) at 1, 2, 4, 8 and 16 bits, with the source rows as .raw.
"""
import struct
import sys
import zlib
import os

out = sys.argv[1]


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pixels(width, height, channels, depth, seed):
    maxv = (1 << depth) - 1
    rows = []
    x = seed
    for y in range(height):
        row = []
        for i in range(width * channels):
            x = (x * 1103515245 + 12345) & 0x7FFFFFFF
            v = ((i * 7 + y * 3) + (x >> 16) % 5) & maxv
            row.append(v)
        rows.append(row)
    return rows


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    bits = 0
    nbits = 0
    outb = bytearray()
    for s in samples:
        bits = (bits << depth) | s
        nbits += depth
        while nbits >= 8:
            outb.append((bits >> (nbits - 8)) & 0xFF)
            nbits -= 8
    if nbits:
        outb.append((bits << (8 - nbits)) & 0xFF)
    return bytes(outb)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_filter(raw_rows, bpp):
    outb = bytearray()
    prev = bytes(len(raw_rows[0]))
    for y, row in enumerate(raw_rows):
        ftype = y % 5
        outb.append(ftype)
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][ftype]
            outb.append((x - pred) & 0xFF)
        prev = row
    return bytes(outb)


channels_of = {0: 1, 2: 3, 4: 2, 6: 4}
cases = [(0, d) for d in (1, 2, 4, 8, 16)] + [(2, 8), (2, 16), (4, 8), (4, 16), (6, 8), (6, 16)]
for colour, depth in cases:
    ch = channels_of[colour]
    width, height = 37, 23
    rows = [pack_row(r, depth) for r in pixels(width, height, ch, depth, colour * 31 + depth)]
    bpp = max(1, ch * depth // 8)
    idat = zlib.compress(png_filter(rows, bpp), 9)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
    # two IDAT chunks, as real files often have
    half = len(idat) // 2
    png += chunk(b"IDAT", idat[:half]) + chunk(b"IDAT", idat[half:]) + chunk(b"IEND", b"")
    name = os.path.join(out, "png_c%d_d%d" % (colour, depth))
    open(name + ".png", "wb").write(png)
    open(name + ".raw", "wb").write(b"".join(rows))

for depth in (1, 2, 4, 8, 16):
    colors, width, height = 3, 29, 11
    maxv = (1 << depth) - 1
    src = pixels(width, height, colors, depth, depth)
    diff_rows, raw_rows = [], []
    for row in src:
        d = []
        for i, s in enumerate(row):
            left = row[i - colors] if i >= colors else 0
            d.append((s - left) & maxv)
        diff_rows.append(pack_row(d, depth))
        raw_rows.append(pack_row(row, depth))
    name = os.path.join(out, "tiff_d%d" % depth)
    open(name + ".zlib", "wb").write(zlib.compress(b"".join(diff_rows)))
    open(name + ".raw", "wb").write(b"".join(raw_rows))
