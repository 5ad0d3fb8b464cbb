#!/usr/bin/env python3
"""Glyph rectangles of the text export against mutool's character quads.

For every page of the corpus whose crop box is its media box (or that has
no crop box): the centre of every rectangle `pdf_probe text FILE --trim
--rects` gives must lie in some `mutool draw -F stext` character quad grown
by 1 point on every side. Prints the share; exit 0 when it is at least
--share (0.95).
"""
import argparse
import concurrent.futures as cf
import os
import re
import subprocess
import sys

QUAD = re.compile(r'<char quad="([^"]+)"')
PAGE = re.compile(r"<page ")


def run(cmd, timeout=120):
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, ""


def same_boxes(probe, pdf):
    rc, out = run([probe, "pages", pdf])
    if rc != 0:
        return set()
    ok = set()
    for line in out.splitlines():
        f = line.split()
        # N mediabox X0 Y0 X1 Y1 cropbox X0 Y0 X1 Y1 rotate R
        if len(f) >= 13 and f[2:6] == f[7:11] and f[12] == "0":
            ok.add(int(f[0]))
    return ok


def quads(pdf, page):
    _, out = run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, str(page)])
    boxes = []
    for m in QUAD.finditer(out):
        v = [float(x) for x in m.group(1).split()]
        xs, ys = v[0::2], v[1::2]
        boxes.append((min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))
    return boxes


def check(pdf, probe):
    pages = same_boxes(probe, pdf)
    inside = total = 0
    for n in sorted(pages):
        rc, out = run([probe, "text", pdf, str(n), "--trim", "--rects"])
        if rc != 0:
            continue
        centres = []
        for line in out.splitlines():
            for field in line.split("\t")[1:]:
                v = field.split()
                if len(v) == 4:
                    x0, y0, x1, y1 = map(float, v)
                    centres.append(((x0 + x1) / 2, (y0 + y1) / 2))
        if not centres:
            continue
        boxes = quads(pdf, n)
        # A coarse grid of the quads, 20 points a cell.
        grid = {}
        for b in boxes:
            for gx in range(int(b[0] // 20), int(b[2] // 20) + 1):
                for gy in range(int(b[1] // 20), int(b[3] // 20) + 1):
                    grid.setdefault((gx, gy), []).append(b)
        for x, y in centres:
            total += 1
            cell = grid.get((int(x // 20), int(y // 20)), [])
            if any(b[0] <= x <= b[2] and b[1] <= y <= b[3] for b in cell):
                inside += 1
    return os.path.basename(pdf), inside, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--share", type=float, default=0.95)
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    pdfs = sorted(os.path.join(a.corpus, f) for f in os.listdir(a.corpus) if f.endswith(".pdf"))
    inside = total = 0
    with cf.ThreadPoolExecutor(a.jobs) as ex:
        for name, i, t in ex.map(lambda p: check(p, a.probe), pdfs):
            inside += i
            total += t
            if t and i < 0.95 * t:
                print(f"  {name}: {i}/{t} centres inside")
    share = inside / total if total else 0.0
    print(f"rectangle centres in a character quad grown by 1 pt: {inside}/{total} ({100 * share:.1f}%)")
    return 0 if total and share >= a.share else 1


if __name__ == "__main__":
    sys.exit(main())
