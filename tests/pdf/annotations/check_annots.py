#!/usr/bin/env python3
"""Checks `pdf_probe annots FILE` against `qpdf --json FILE`.

Every page annotation qpdf finds must be listed, in order, with the same
page, subtype, stored rectangle and contents, and every property the
annotation object answers must equal what its dictionary holds under the
reading rules of the annotation classes (the top-down rectangle as page
height minus y, defaults where an entry is missing).

Usage: check_annots.py PDF_PROBE FILE...
Prints one line per file ("FILE annots N kinds K nil M widgets W" or the
first differences) and a total line; exits 1 when anything differs, 0
otherwise. A widget (a "Widget" subtype or none) is the document's form
field, class TvnPDFormField, when the AcroForm's field tree reaches it,
else nil.
Files that qpdf cannot read are reported as "unreadable" and skipped.
"""
import json
import math
import re
import subprocess
import sys

REF = re.compile(r"^(\d+) (\d+) R$")

KIND_CLASS = {
    "Text": "TvnPDTextAnnot", "Link": "TvnPDLinkAnnot", "FreeText": "TvnPDFreeTextAnnot",
    "Line": "TvnPDLineAnnot", "Square": "TvnPDSquareAnnot", "Circle": "TvnPDCircleAnnot",
    "Polygon": "TvnPDPolygonAnnot", "PolyLine": "TvnPDPolyLineAnnot", "Highlight": "TvnPDHighlightAnnot",
    "Underline": "TvnPDUnderlineAnnot", "Squiggly": "TvnPDSquigglyAnnot", "StrikeOut": "TvnPDStrikeOutAnnot",
    "Stamp": "TvnPDRubberStampAnnot", "Caret": "TvnPDCaretAnnot", "Ink": "TvnPDInkAnnot",
    "Popup": "TvnPDPopUpAnnot", "FileAttachment": "TvnPDFileAttachmentAnnot", "Sound": "TvnPDSoundAnnot",
    "Movie": "TvnPDMovieAnnot", "Screen": "TvnPDScreenAnnot",
}
FULL_CONSTRUCTOR = {"Text", "FreeText", "Ink", "Highlight", "Underline", "Squiggly", "StrikeOut"}
LINE_STYLES = ["Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "None", "Butt", "ROpenArrow",
               "RClosedArrow", "Slash"]
ACTIONS = ["GoTo", "GoToR", "GoToE", "Launch", "Thread", "URI", "Sound", "Movie", "Hide", "Named", "SubmitForm",
           "ResetForm", "ImportData", "JavaScript", "SetOCGState", "Rendition", "Trans", "GoTo3DView"]
MADE_ACTIONS = set(ACTIONS) - {"ImportData", "SetOCGState"}
BAD = "!ExBadAnnotation"


class Doc:
    def __init__(self, data):
        self.objects = data["qpdf"][1]
        self.pages = [p["object"] for p in data["pages"]]

    def get(self, value):
        """The value with references resolved (a stream gives its dictionary
        marked as a stream); None for null or a missing object."""
        if isinstance(value, str):
            m = REF.match(value)
            if m:
                o = self.objects.get("obj:" + value)
                if o is None:
                    return None
                if "stream" in o:
                    d = dict(o["stream"]["dict"])
                    d["__stream__"] = True
                    return d
                return o.get("value")
        return value

    def page_height(self, ref):
        node, seen = self.get(ref), set()
        crop = media = None
        while isinstance(node, dict) and id(node) not in seen:
            seen.add(id(node))
            if crop is None and "/CropBox" in node:
                crop = self.get(node["/CropBox"])
            if media is None and "/MediaBox" in node:
                media = self.get(node["/MediaBox"])
            node = self.get(node.get("/Parent"))
        box = crop if crop is not None else media
        if box is None:
            return 792.0
        nums = [self.get(v) for v in box] if isinstance(box, list) else []
        nums = [v if is_num(v) else 0 for v in nums] + [0] * 4
        return abs(nums[3] - nums[1])

    def field_tree(self, trailer):
        """The references the AcroForm's "Fields" reach through "Kids"."""
        root = self.get(trailer.get("/Root")) if isinstance(trailer, dict) else None
        form = self.get(root.get("/AcroForm")) if isinstance(root, dict) else None
        fields = self.get(form.get("/Fields")) if isinstance(form, dict) else None
        seen, todo = set(), list(fields) if isinstance(fields, list) else []
        while todo:
            ref = todo.pop()
            if not isinstance(ref, str) or ref in seen or not REF.match(ref):
                continue
            seen.add(ref)
            node = self.get(ref)
            kids = self.get(node.get("/Kids")) if isinstance(node, dict) else None
            if isinstance(kids, list):
                todo.extend(kids)
        return seen


def is_num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def is_name(v):
    return isinstance(v, str) and v.startswith("/")


def is_string(v):
    return isinstance(v, str) and (v.startswith("u:") or v.startswith("b:"))


def text(v):
    if v.startswith("u:"):
        return v[2:]
    b = bytes.fromhex(v[2:])
    if b[:2] == b"\xfe\xff":
        return b[2:].decode("utf-16-be", errors="replace")
    return b.decode("cp1252", errors="replace")


def fold(s):
    """What survives the model's single-byte code page."""
    return s.encode("cp1252", errors="replace").decode("cp1252", errors="replace").replace("\ufffd", "?")


def num(v):
    # As pdf_probe rounds: to 3 decimals, halves away from zero.
    r = math.copysign(math.floor(abs(v * 1000.0) + 0.5), v) / 1000
    s = "%.3f" % r
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def color(doc, v):
    arr = doc.get(v)
    if not isinstance(arr, list):
        return None
    comps = [0.0, 0.0, 0.0]
    for i, e in enumerate(arr[:3]):
        e = doc.get(e)
        if is_num(e):
            comps[i] = e
    return " ".join(num(c) for c in comps)


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "r": "\r", "n": "\n", "\\": "\\"}.get(m.group(1), m.group(1)), s)


def expected(doc, annot, page_ref, subtype):
    g = doc.get
    a = annot
    e = {}
    h = 0.0
    if "/P" in a:
        if isinstance(a["/P"], str) and REF.match(a["/P"]) and a["/P"] in doc.pages:
            h = doc.page_height(a["/P"])
    else:
        h = doc.page_height(page_ref)
    rect = g(a.get("/Rect"))
    if isinstance(rect, list):
        v = [g(x) for x in rect[:4]] + [0] * 4
        v = [x if is_num(x) else 0 for x in v]
        e["Rect"] = " ".join(num(x) for x in (v[0], h - v[1], v[2], h - v[3]))
    elif "/Rect" in a:
        e["Rect"] = "-"
    for key, prop in (("/Contents", "Contents"), ("/NM", "NM")):
        s = g(a.get(key))
        e[prop] = text(s) if is_string(s) else ""
    t = g(a.get("/Title"))
    e["Title"] = "" if t is None else (text(t) if is_string(t) else BAD)
    f = g(a.get("/F"))
    e["F"] = str(f & 0x3FF) if is_num(f) and isinstance(f, int) else "0"
    e["C"] = color(doc, a.get("/C")) or "none"
    bs = g(a.get("/BS"))
    s = g(bs.get("/S")) if isinstance(bs, dict) else None
    e["BS"] = s[1:] if is_name(s) and s[1:] in ("S", "D", "B", "I", "U") else "S"
    w = g(bs.get("/W")) if isinstance(bs, dict) else None
    e["W"] = num(w) if is_num(w) else "0"
    r = g(a.get("/Rotate"))
    e["Rotate"] = str(r) if isinstance(r, int) and not isinstance(r, bool) else "0"
    e["Opacity"] = "100" if subtype in FULL_CONSTRUCTOR else "0"

    def endings():
        le = g(a.get("/LE"))
        for i in (0, 1):
            n = g(le[i]) if isinstance(le, list) and i < len(le) else None
            e["LE%d" % i] = n[1:] if is_name(n) and n[1:] in LINE_STYLES else "Square"

    def vertices():
        v = g(a.get("/Vertices"))
        e["Vertices"] = [g(x) for x in v if is_num(g(x))] if isinstance(v, list) else []

    def border_effect(integers=True):
        ic = g(a.get("/IC"))
        if isinstance(ic, list):
            comps = [0.0, 0.0, 0.0]
            for i, x in enumerate(ic[:3]):
                x = g(x)
                if isinstance(x, float) or (integers and is_num(x)):
                    comps[i] = x
            e["IC"] = " ".join(num(c) for c in comps)
        else:
            e["IC"] = "none"
        be = g(a.get("/BE"))
        i = g(be.get("/I")) if isinstance(be, dict) else None
        e["I"] = num(i) if is_num(i) else "-1"
        s = g(be.get("/S")) if isinstance(be, dict) else None
        e["Cloudy"] = "true" if s == "/C" else "false"

    if subtype == "Line":
        ln = g(a.get("/L"))
        v = [g(x) for x in ln[:4]] if isinstance(ln, list) else []
        v = [x if is_num(x) else 0 for x in v] + [0] * (4 - len(v))
        e["L"] = " ".join(num(x) for x in v)
        endings()
        e["IC"] = color(doc, a.get("/IC")) or "none"
        ll = g(a.get("/LL"))
        e["LL"] = num(ll) if isinstance(ll, float) else "-1"
    elif subtype == "PolyLine":
        vertices()
        endings()
    elif subtype == "Polygon":
        vertices()
        endings()
        border_effect()
    elif subtype in ("Square", "Circle"):
        border_effect()
    elif subtype == "Text":
        o = g(a.get("/Open"))
        e["Open"] = "false" if o is None else ("true" if o is True else "false" if o is False else BAD)
        for key in ("State", "StateModel"):
            s = g(a.get("/" + key))
            e[key] = "" if s is None else (text(s) if is_string(s) else BAD)
    elif subtype == "Link":
        hl = g(a.get("/H"))
        e["H"] = hl[1:] if is_name(hl) and hl[1:] in ("I", "O", "P", "N") else "I"
        act = g(a.get("/A"))
        dest = g(a.get("/Dest"))
        if not isinstance(dest, list) and isinstance(act, dict):
            dest = g(act.get("/D"))
        e["Dest"] = "explicit" if isinstance(dest, list) else "-"
        s = g(act.get("/S")) if isinstance(act, dict) and not act.get("__stream__") else None
        e["Action"] = str(ACTIONS.index(s[1:]) + 1) if is_name(s) and s[1:] in MADE_ACTIONS else "-"
    elif subtype == "FreeText":
        it = g(a.get("/IT"))
        e["IT"] = {"/FreeTextCallout": "FreeTextCallout", "/FreeTextTypeWriter": "FreeTextTypeWriter"}.get(it, "None")
        q = g(a.get("/Q"))
        e["Q"] = str(q) if q in (1, 2) and not isinstance(q, bool) else "0"
    elif subtype == "Stamp":
        n = g(a.get("/Name"))
        e["StampName"] = n[1:] if is_name(n) else ""
    elif subtype == "Caret":
        e["Sy"] = "P" if g(a.get("/Sy")) == "/P" else "None"
    elif subtype == "FileAttachment":
        fs = g(a.get("/FS"))
        name = ""
        if is_string(fs):
            name = text(fs)
        elif isinstance(fs, dict) and not fs.get("__stream__"):
            fn = g(fs.get("/F"))
            name = text(fn) if is_string(fn) else ""
        e["FileName"] = name
        n = g(a.get("/Name"))
        e["Icon"] = n[1:] if is_name(n) and n[1:] in ("Graph", "Paperclip", "PushPin", "Tag") else "Graph"
        for key, prop in (("/T", "Author"), ("/Subj", "Subject")):
            s = g(a.get(key))
            e[prop] = text(s) if is_string(s) else ""
        e["IconColor"] = color(doc, a.get("/C")) or "none"
    return e


def same(prop, want, got):
    if prop == "Vertices":
        try:
            nums = [float(x) for x in got.split(",")] if got else []
        except ValueError:
            return False
        return len(nums) == len(want) and all(abs(x - y) < 1e-6 * max(1, abs(y)) for x, y in zip(nums, want))
    if prop in ("Contents", "NM", "Title", "State", "StateModel", "FileName", "Author", "Subject"):
        return fold(want) == fold(got)
    return want == got


def check(probe, path):
    q = subprocess.run(["qpdf", "--json", path], capture_output=True)
    if q.returncode not in (0, 3):
        return None
    try:
        doc = Doc(json.loads(q.stdout))
    except (ValueError, KeyError, IndexError):
        return None
    p = subprocess.run([probe, "annots", path], capture_output=True, text=True, errors="replace")
    if p.returncode == 1 and p.stderr.startswith("error: "):
        # A clean refusal (an encryption the toolkit does not read).
        return {"refused": p.stderr.strip()}
    if p.returncode != 0:
        return {"errors": ["pdf_probe failed (%d): %s" % (p.returncode, p.stderr.strip())], "annots": 0, "kinds": 0,
                "nil": 0, "widgets": 0}
    lines = [ln.split("\t") for ln in p.stdout.splitlines()]
    trailer = doc.get(doc.objects.get("trailer", {}).get("value"))
    fields = doc.field_tree(trailer)
    errors, records = [], []
    for n, page_ref in enumerate(doc.pages, 1):
        annots = doc.get(doc.get(page_ref).get("/Annots"))
        if not isinstance(annots, list):
            continue
        for entry in annots:
            a = doc.get(entry)
            if isinstance(a, dict) and not a.get("__stream__"):
                records.append((n, page_ref, a, entry))
    if len(records) != len(lines):
        errors.append("qpdf finds %d annotations, pdf_probe lists %d" % (len(records), len(lines)))
    kinds = nil = widgets = 0
    for (n, page_ref, a, entry), got in zip(records, lines):
        st = doc.get(a.get("/Subtype"))
        subtype = st[1:] if is_name(st) else "-"
        where = "page %d annot %s" % (n, got[4] if len(got) > 4 else "?")
        rect = doc.get(a.get("/Rect"))
        vals = [doc.get(x) for x in rect] if isinstance(rect, list) else []
        stored = " ".join(num(x) for x in vals) if len(vals) == 4 and all(is_num(x) for x in vals) else "0 0 0 0"
        contents = doc.get(a.get("/Contents"))
        head = [str(n), subtype, stored, text(contents) if is_string(contents) else ""]
        for i, (w, gv) in enumerate(zip(head, got[:4])):
            gv = unescape(gv)
            if (fold(w) != fold(gv)) if i == 3 else (w != gv):
                errors.append("%s: field %d is %r, qpdf says %r" % (where, i + 1, gv, w))
        cls = got[5] if len(got) > 5 else ""
        want_cls = KIND_CLASS.get(subtype, "nil") if "/Subtype" in a else "nil"
        if subtype in ("Widget", "-") and entry in fields:
            want_cls = "TvnPDFormField"
        if cls != want_cls:
            errors.append("%s: class %s, expected %s" % (where, cls, want_cls))
            continue
        if cls == "nil":
            nil += 1
            continue
        if cls == "TvnPDFormField":
            widgets += 1
            continue
        kinds += 1
        props = dict(kv.split("=", 1) for kv in got[6:])
        for prop, want in expected(doc, a, page_ref, subtype).items():
            gv = unescape(props.get(prop, "<missing>"))
            if not same(prop, want, gv):
                errors.append("%s: %s=%r, expected %r" % (where, prop, gv, want))
    return {"errors": errors, "annots": len(records), "kinds": kinds, "nil": nil, "widgets": widgets}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    probe = sys.argv[1]
    total = {"files": 0, "annots": 0, "kinds": 0, "nil": 0, "widgets": 0, "bad": 0}
    for path in sys.argv[2:]:
        r = check(probe, path)
        if r is None:
            print("%s unreadable" % path)
            continue
        if "refused" in r:
            print("%s refused: %s" % (path, r["refused"]))
            continue
        if r["annots"] == 0 and not r["errors"]:
            continue
        total["files"] += 1
        for k in ("annots", "kinds", "nil", "widgets"):
            total[k] += r[k]
        if r["errors"]:
            total["bad"] += 1
            print("%s DIFFERS" % path)
            for e in r["errors"][:20]:
                print("  " + e)
        else:
            print("%s annots %d kinds %d nil %d widgets %d" % (path, r["annots"], r["kinds"], r["nil"], r["widgets"]))
    print("total files %(files)d annots %(annots)d kinds %(kinds)d nil %(nil)d widgets %(widgets)d "
          "differing %(bad)d" % total)
    return 1 if total["bad"] else 0


if __name__ == "__main__":
    sys.exit(main())
