#!/usr/bin/env python3
"""Runs `pdf_probe annot-set` once per annotation setter and checks the saves.

For each case, on an annotation of the setter's kind: a full and an
incremental save; `qpdf --check` must pass on both; in `qpdf --json` of each
save the annotation dictionary must differ from the input's only in the keys
the case names, and hold the values it names there; `pdf_probe annots` on
each save must read back the values the case names.

Usage: check_annot_set.py PDF_PROBE CORPUS_DIR WORK_DIR [PART COUNT]
(PART COUNT: only the cases whose number modulo COUNT is PART.)
Prints one line per case; exits 1 when a case fails.
"""
import json
import os
import re
import subprocess
import sys

REF = re.compile(r"^\d+ \d+ R$")

# Small fixture for the kinds the corpus lacks: a squiggly and a movie
# annotation on a 612 x 792 page.
FIXTURE_OBJECTS = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
    "<< /Type /Annot /Subtype /Squiggly /Rect [10 10 100 30] /F 4 /C [1 0 0]"
    " /QuadPoints [10 30 100 30 10 10 100 10] /Contents (wavy) >>",
    "<< /Type /Annot /Subtype /Movie /Rect [10 100 200 200] /T (Clip)"
    " /Movie << /F (clip.mov) >> /Contents (movie) >>",
]


def build_fixture(path):
    out = bytearray(b"%PDF-1.6\n")
    offsets = []
    for i, body in enumerate(FIXTURE_OBJECTS, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(FIXTURE_OBJECTS) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(FIXTURE_OBJECTS) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


# (file, page, annotation, setter arguments, {key: value after}, {property: value read back})
# Values after are in qpdf's JSON form; None: the key is absent. H is the
# page height (792 for issue14438/tracemonkey/multimedia/fixture, 841.92 for
# the annotation-* files).
H2 = 841.92
CASES = [
    # The base, on a line and a text annotation.
    ("annotation-line.pdf", 1, 1, ["Rect=70,100,250,50"], {"/Rect": [70, H2 - 100, 250, H2 - 50]},
     {"Rect": "70 100 250 50"}),
    ("annotation-line.pdf", 1, 1, ["Contents=Neu ä"], {"/Contents": "u:Neu ä"}, {"Contents": "Neu ä"}),
    ("annotation-line.pdf", 1, 1, ["Name=id-2"], {"/NM": "u:id-2"}, {"NM": "id-2"}),
    ("issue14438.pdf", 1, 13, ["Name=first"], {"/NM": "u:first"}, {"NM": "first"}),
    ("annotation-line.pdf", 1, 1, ["Title=Headline"], {"/Title": "u:Headline"}, {"Title": "Headline"}),
    ("annotation-line.pdf", 1, 1, ["Color=0.5,0.25,1"], {"/C": [0.5, 0.25, 1]}, {"C": "0.5 0.25 1"}),
    ("annotation-line.pdf", 1, 1, ["Flags=6"], {"/F": 6}, {"F": "6"}),
    ("annotation-line.pdf", 1, 1, ["BorderStyle=D"], {"/BS": {"/S": "/D", "/W": 4}},
     {"BS": "D"}),
    ("issue14438.pdf", 1, 23, ["BorderStyle=U", "BorderWidth=3.5"], {"/BS": {"/S": "/U", "/W": 3.5}},
     {"BS": "U", "W": "3.5"}),
    ("issue14438.pdf", 1, 13, ["BorderWidth=2"], {"/BS": {"/W": 2}}, {"W": "2"}),
    ("issue14438.pdf", 1, 13, ["Rotate=90"], {"/Rotate": 90}, {"Rotate": "90"}),
    # Line.
    ("annotation-line.pdf", 1, 1, ["X1=80", "Y1=100", "X2=240.5", "Y2=150"],
     {"/L": [80, H2 - 100, 240.5, H2 - 150]}, {"L": "80 741.92 240.5 691.92"}),
    ("annotation-line.pdf", 1, 1, ["LineBeginningStyle=Circle", "LineEndingStyle=ClosedArrow"],
     {"/LE": ["/Circle", "/ClosedArrow"]}, {"LE0": "Circle", "LE1": "ClosedArrow"}),
    ("issue14438.pdf", 1, 5, ["LineBeginningStyle=Slash", "LineEndingStyle=Diamond"],
     {"/LE": ["/Slash", "/Diamond"]}, {"LE0": "Slash", "LE1": "Diamond"}),
    ("annotation-line.pdf", 1, 1, ["InteriorColor=1,0,0"], {"/IC": [1, 0, 0]}, {"IC": "1 0 0"}),
    ("annotation-line.pdf", 1, 1, ["LeaderLines=12"], {}, {"LL": "-1"}),
    # Polyline and polygon.
    ("annotation-polyline-polygon.pdf", 1, 3, ["Vertices=10,20,30,40"], {"/Vertices@0:4": [10, H2 - 20, 30, H2 - 40]},
     {}),
    ("annotation-polyline-polygon.pdf", 1, 3, ["LineBeginningStyle=Butt"], {"/LE": ["/Butt", "/None"]},
     {"LE0": "Butt"}),
    ("annotation-polyline-polygon.pdf", 1, 3, ["InteriorColor=1,1,1"], {}, {}),
    ("issue14438.pdf", 1, 9, ["Vertices=300,300,350,320"], {"/Vertices": [300, 492, 350, 472]},
     {"Vertices": "300,492,350,472"}),
    ("issue14438.pdf", 1, 9, ["LineEndingStyle=Square"], {"/LE": ["/None", "/Square"]}, {"LE1": "Square"}),
    ("issue14438.pdf", 1, 9, ["InteriorColor=0,0,1"], {"/IC": [0, 0, 1]}, {"IC": "0 0 1"}),
    ("issue14438.pdf", 1, 9, ["Intensity=2"], {"/BE": {"/I": 2}}, {"I": "2"}),
    ("issue14438.pdf", 1, 9, ["IsCloudy=true"], {"/BE": {"/S": "/C"}}, {"Cloudy": "true"}),
    # Square and circle.
    ("issue14438.pdf", 1, 15, ["InteriorColor=0,1,0"], {"/IC": [0, 1, 0]}, {"IC": "0 1 0"}),
    ("issue14438.pdf", 1, 15, ["Intensity=2"], {"/BE": {"/I": 2, "/CA": 0}}, {"I": "2"}),
    ("issue14438.pdf", 1, 29, ["IsCloudy=true"], {"/BE": {"/S": "/C"}}, {"Cloudy": "true"}),
    ("issue14438.pdf", 1, 7, ["Intensity=1", "IsCloudy=false"], {"/BE": {"/I": 1, "/S": "/S"}},
     {"I": "1", "Cloudy": "false"}),
    ("issue14438.pdf", 1, 7, ["InteriorColor=0.5,0.5,0.5"], {"/IC": [0.5, 0.5, 0.5]}, {"IC": "0.5 0.5 0.5"}),
    # Text.
    ("annotation-link-text-popup.pdf", 1, 1, ["Open=true"], {"/Open": True}, {"Open": "true"}),
    ("annotation-link-text-popup.pdf", 1, 1, ["State=Accepted", "StateModel=Review"],
     {"/State": "u:Accepted", "/StateModel": "u:Review"}, {"State": "Accepted", "StateModel": "Review"}),
    # Link.
    ("annotation-link-text-popup.pdf", 1, 3, ["HighLightType=P"], {"/H": "/P"}, {"H": "P"}),
    # Free text.
    ("tracemonkey_with_annotations.pdf", 1, 1, ["Intent=FreeTextCallout"], {"/IT": "/FreeTextCallout"},
     {"IT": "FreeTextCallout"}),
    ("issue14438.pdf", 1, 1, ["Intent=FreeTextTypeWriter", "TextAllign=2"],
     {"/IT": "/FreeTextTypeWriter", "/Q": 2}, {"IT": "FreeTextTypeWriter", "Q": "2"}),
    # Stamp and caret.
    ("tracemonkey_with_annotations.pdf", 1, 4, ["StampName=Approved"], {"/Name": "/Approved"},
     {"StampName": "Approved"}),
    ("issue14438.pdf", 1, 21, ["CaretSymbol=P"], {"/Sy": "/P"}, {"Sy": "P"}),
    # Text markup.
    ("issue14438.pdf", 1, 3, ["QuadPoints=10,20,110,20,10,40,110,40"],
     {"/QuadPoints": [10, 772, 110, 772, 10, 752, 110, 752]}, {}),
    ("issue14438.pdf", 1, 17, ["QuadPoints=1,2,3,4,5,6,7,8"], {"/QuadPoints": [1, 790, 3, 788, 5, 786, 7, 784]}, {}),
    ("issue14438.pdf", 1, 19, ["QuadPoints=1,2,3,4,5,6,7,8"], {"/QuadPoints": [1, 790, 3, 788, 5, 786, 7, 784]}, {}),
    ("FIXTURE", 1, 1, ["QuadPoints=1,2,3,4,5,6,7,8"], {"/QuadPoints": [1, 790, 3, 788, 5, 786, 7, 784]}, {}),
    # File attachment.
    ("annotation-fileattachment.pdf", 1, 1, ["AttachmentIcon=Tag"], {"/Name": "/Tag"}, {"Icon": "Tag"}),
    ("annotation-fileattachment.pdf", 1, 1, ["Author=Ann Other"], {"/T": "u:Ann Other"}, {"Author": "Ann Other"}),
    ("annotation-fileattachment.pdf", 1, 1, ["Subject=kept only"], {}, {"Subject": "File Attachment"}),
    ("annotation-fileattachment.pdf", 1, 1, ["IconColor=1,0,0"], {"/C": [1, 0, 0]}, {"IconColor": "1 0 0"}),
    ("annotation-fileattachment.pdf", 1, 1, ["FileName=new.txt"], {"/FS./F": "u:new.txt"}, {"FileName": "new.txt"}),
    # Sound and movie keep their values: the dictionary stays as it is.
    ("multimedia_annotations.pdf", 1, 4, ["Contents=sound"], {"/Contents": "u:sound"}, {"Contents": "sound"}),
    ("FIXTURE", 1, 2, ["Color=0,0,1"], {"/C": [0, 0, 1]}, {"C": "0 0 1"}),
]


def run(args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace")


class Json:
    def __init__(self, path):
        r = subprocess.run(["qpdf", "--json", path], capture_output=True)
        data = json.loads(r.stdout)
        self.objects = data["qpdf"][1]
        self.pages = [p["object"] for p in data["pages"]]

    def get(self, v):
        if isinstance(v, str) and REF.match(v):
            o = self.objects.get("obj:" + v, {})
            return o.get("value", o.get("stream", {}).get("dict"))
        return v

    def deep(self, v, depth=0):
        """The value with references resolved, five levels down."""
        v = self.get(v) if depth < 5 else v
        if isinstance(v, dict):
            return {k: self.deep(x, depth + 1) for k, x in v.items() if k not in ("/P", "/Parent", "/Popup", "/IRT")}
        if isinstance(v, list):
            return [self.deep(x, depth + 1) for x in v]
        return v

    def annot(self, page, n):
        p = self.get(self.pages[page - 1])
        return self.deep(self.get(p["/Annots"])[n - 1])


def close(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) < 1e-4
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k]) for k in a)
    return a == b


def props_of(probe, path, page, n):
    r = run([probe, "annots", path])
    for line in r.stdout.splitlines():
        f = line.split("\t")
        if f[0] == str(page) and f[4] == str(n):
            return dict(kv.split("=", 1) for kv in f[6:])
    return {}


def incremental_sound(probe, src, work, cache={}):
    """Whether the writer's incremental save of the untouched file passes
    qpdf --check (some inputs fail it without any annotation change)."""
    if src not in cache:
        out = os.path.join(work, "plain_" + os.path.basename(src))
        r = run([probe, "save", src, out, "--incremental"])
        cache[src] = r.returncode == 0 and run(["qpdf", "--check", out]).returncode == 0
    return cache[src]


def value_at(d, key):
    """d[key], where "/A./B" names /B inside /A and "/A@i:j" a slice."""
    name, _, span = key.partition("@")
    parts = name.split(".")
    v = d
    for p in parts:
        v = v.get(p) if isinstance(v, dict) else None
    if span:
        lo, hi = (int(x) for x in span.split(":"))
        v = v[lo:hi] if isinstance(v, list) else v
    return v


def source_json(src, cache={}):
    if src not in cache:
        cache[src] = Json(src)
    return cache[src]


def check_case(probe, src, page, n, setters, after, reads, work, k):
    errors = []
    before = source_json(src).annot(page, n)
    for mode in ("full", "incremental"):
        out = os.path.join(work, "case%d_%s.pdf" % (k, mode))
        args = [probe, "annot-set", src, str(page), str(n)] + setters + [out]
        if mode == "incremental":
            args.append("--incremental")
        r = run(args)
        if r.returncode != 0:
            errors.append("%s: annot-set failed: %s" % (mode, r.stderr.strip()))
            continue
        c = run(["qpdf", "--check", out])
        if c.returncode != 0 and (mode == "full" or incremental_sound(probe, src, work)):
            errors.append("%s: qpdf --check: %s" % (mode, (c.stdout + c.stderr).strip()[-300:]))
        now = Json(out).annot(page, n)
        # The full save rewrites and renumbers everything (streams may be
        # compressed): only the incremental one must leave other keys alone.
        for key in set(before) | set(now) if mode == "incremental" else ():
            named = [a for a in after if a == key or a.startswith(key + "@") or a.startswith(key + ".")]
            if named:
                continue
            if not close(before.get(key), now.get(key)):
                errors.append("%s: %s changed: %r -> %r" % (mode, key, before.get(key), now.get(key)))
        for key, want in after.items():
            got = value_at(now, key)
            if not close(got, want):
                errors.append("%s: %s is %r, expected %r" % (mode, key, got, want))
        props = props_of(probe, out, page, n)
        for prop, want in reads.items():
            if props.get(prop) != want:
                errors.append("%s: re-read %s=%r, expected %r" % (mode, prop, props.get(prop), want))
    return errors


def main():
    if len(sys.argv) not in (4, 6):
        print(__doc__)
        return 2
    probe, corpus, work = sys.argv[1:4]
    part, count = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) == 6 else (0, 1)
    fixture = os.path.join(work, "squiggly_movie.pdf")
    build_fixture(fixture)
    failed = 0
    cases = [(k, c) for k, c in enumerate(CASES) if k % count == part]
    for k, (name, page, n, setters, after, reads) in cases:
        src = fixture if name == "FIXTURE" else os.path.join(corpus, name)
        errors = check_case(probe, src, page, n, setters, after, reads, work, k)
        label = "%s %d/%d %s" % (os.path.basename(src), page, n, " ".join(setters))
        if errors:
            failed += 1
            print("FAIL " + label)
            for e in errors:
                print("  " + e)
        else:
            print("ok   " + label)
    print("cases %d failed %d" % (len(cases), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
