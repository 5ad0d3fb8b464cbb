#!/usr/bin/env python3
"""Extracts the JBIG2 image stream (and its JBIG2Globals) of a PDF with qpdf,
and decodes the same bytes with jbig2dec as the reference.

usage: extract_jbig2.py PDF OUTDIR, or extract_jbig2.py OUTROOT PDF... (in parallel)
writes OUTDIR/stream.bin, OUTDIR/globals.bin (when present), OUTDIR/ref.pbm
(jbig2dec's decoding, or poppler's image from pdfimages where jbig2dec
cannot decode the feature) and prints one line:
width height has_globals reference_tool."""
import concurrent.futures
import json
import os
import subprocess
import sys


def raw(pdf, num):
    return subprocess.run(["qpdf", "--show-object=%d" % num, "--raw-stream-data", pdf],
                          check=True, capture_output=True).stdout


def extract(pdf, out):
    os.makedirs(out, exist_ok=True)
    doc = json.loads(subprocess.run(["qpdf", "--json=2", pdf], check=True,
                                    capture_output=True).stdout)
    for key, val in doc["qpdf"][1].items():
        if not isinstance(val, dict) or "stream" not in val:
            continue
        d = val["stream"]["dict"]
        filt = d.get("/Filter")
        if filt != "/JBIG2Decode" and filt != ["/JBIG2Decode"]:
            continue
        num = int(key.split(":")[1].split()[0])
        with open(os.path.join(out, "stream.bin"), "wb") as f:
            f.write(raw(pdf, num))
        parms = d.get("/DecodeParms") or {}
        if isinstance(parms, list):
            parms = parms[0] or {}
        glob = parms.get("/JBIG2Globals")
        ref = os.path.join(out, "ref.pbm")
        args = ["jbig2dec", "-e", "-t", "pbm", "-o", ref]
        if glob:
            with open(os.path.join(out, "globals.bin"), "wb") as f:
                f.write(raw(pdf, int(glob.split()[0])))
            args.append(os.path.join(out, "globals.bin"))
        args.append(os.path.join(out, "stream.bin"))
        run = subprocess.run(args, capture_output=True)
        source = "jbig2dec"
        if run.returncode != 0 or b"FATAL" in run.stderr or b"failed to decode" in run.stderr:
            # jbig2dec cannot decode this feature: take poppler's image instead.
            source = "pdfimages"
            prefix = os.path.join(out, "pi")
            subprocess.run(["pdfimages", pdf, prefix], capture_output=True)
            if os.path.exists(prefix + "-000.pbm"):
                os.replace(prefix + "-000.pbm", ref)
            elif os.path.exists(ref):
                os.remove(ref)
        return "%s %s %s %d %s" % (os.path.basename(pdf), d.get("/Width"), d.get("/Height"),
                                   1 if glob else 0, source)
    return None


def main():
    if len(sys.argv) == 3 and sys.argv[1].endswith(".pdf"):
        jobs = [(sys.argv[1], sys.argv[2])]
    else:
        # Batch form: OUTROOT PDF...; each PDF goes to OUTROOT/<name without .pdf>.
        root = sys.argv[1]
        jobs = [(p, os.path.join(root, os.path.splitext(os.path.basename(p))[0])) for p in sys.argv[2:]]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda j: extract(*j), jobs))
    ok = True
    for (pdf, _), line in zip(jobs, results):
        if line is None:
            print("no JBIG2 stream in", pdf, file=sys.stderr)
            ok = False
        else:
            print(line)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
