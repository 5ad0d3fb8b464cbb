#!/usr/bin/env python3
"""Compares every decodable stream of the PDFs in a folder: our
`pdf_probe stream FILE N` against `qpdf --show-object=N --filtered-stream-data`.

Usage: compare_streams_with_qpdf.py PDF_PROBE FOLDER
Only streams whose filters are all among FlateDecode, LZWDecode,
RunLengthDecode, ASCIIHexDecode and ASCII85Decode are compared (objects
that qpdf refuses to decode are skipped). Prints one line per difference
and a summary; exits 1 when a stream differs.
"""
import os
import re
import subprocess
import sys

OURS = {"FlateDecode", "Fl", "LZWDecode", "LZW", "RunLengthDecode", "RL", "ASCIIHexDecode", "AHx",
        "ASCII85Decode", "A85"}

probe, folder = sys.argv[1], sys.argv[2]
compared = differ = skipped = 0
for name in sorted(os.listdir(folder)):
    if not name.lower().endswith(".pdf"):
        continue
    path = os.path.join(folder, name)
    try:
        listing = subprocess.run([probe, "objects", path], capture_output=True, timeout=60).stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        print("TIMEOUT objects", name)
        continue
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) < 3 or parts[2] != "stream":
            continue
        num = parts[0]
        d = subprocess.run([probe, "object", path, num], capture_output=True, timeout=60).stdout.decode("latin-1")
        # The objects it refers to are written first, each closed by
        # "endobj"; the object's own dictionary comes after the last one.
        end = d.rfind("endobj")
        if end >= 0:
            d = d[end + len("endobj"):]
        m = re.search(r"/Filter\s*(\[[^\]]*\]|/[^\s/\[<>]+)", d)
        if not m:
            continue
        filters = re.findall(r"/([^\s/\[\]<>]+)", m.group(1))
        if not filters or any(f not in OURS for f in filters):
            continue
        q = subprocess.run(["qpdf", "--show-object=" + num, "--filtered-stream-data", path], capture_output=True,
                           timeout=60)
        if q.returncode not in (0, 3) or not q.stdout and q.stderr:
            skipped += 1
            continue
        o = subprocess.run([probe, "stream", path, num], capture_output=True, timeout=60)
        compared += 1
        if o.stdout != q.stdout:
            differ += 1
            print("DIFF %s obj %s filters %s: ours %d bytes (rc %d %s), qpdf %d bytes (rc %d)" %
                  (name, num, filters, len(o.stdout), o.returncode, o.stderr.decode("latin-1").strip()[:80],
                   len(q.stdout), q.returncode))
print("compared %d streams, %d differ, %d skipped (qpdf could not decode)" % (compared, differ, skipped))
sys.exit(1 if differ else 0)
