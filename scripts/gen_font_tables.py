#!/usr/bin/env python3
"""Generates pdf/fonts/font_tables_generated.cpp: the glyph lists, the six
simple-font encodings and the metrics of the standard 14 fonts.

Public sources, as Debian ships them:
  - Adobe Glyph List 2.0 (glyphlist.txt), ITC Zapf Dingbats glyph list
    (zapfdingbats.txt) and Adobe's Core 14 AFM files, all inside
    /usr/share/java/pdfbox2.jar (package libpdfbox2-java);
  - MacExpertEncoding from Ghostscript's Resource/Init/gs_mex_e.ps
    (package libgs-common / ghostscript).
StandardEncoding comes from the AdobeStandardEncoding codes of the AFM
files, Symbol and ZapfDingbats from their own AFM codes, WinAnsiEncoding
and MacRomanEncoding from the cp1252 and mac_roman code pages named with
the glyph names of the standard Latin set, with the usual PDF notes.

Run: python3 scripts/gen_font_tables.py  (rewrites the generated file)
"""
import glob
import os
import sys
import zipfile

JAR = "/usr/share/java/pdfbox2.jar"
OUT = os.path.join(os.path.dirname(__file__), "..", "pdf", "fonts", "font_tables_generated.cpp")
FACES = ["Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica", "Helvetica-Bold",
         "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold", "Times-BoldItalic", "Times-Italic",
         "Times-Roman", "ZapfDingbats"]


def sort_key(name):
    # Case-insensitive first; for names equal but for case, lower case first
    # at the first difference.
    return (name.lower(), tuple(c.isupper() for c in name))


def read_list(z, path):
    out = {}
    for line in z.read(path).decode("latin-1").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, codes = line.split(";")
        if name not in out:
            out[name] = int(codes.split()[0], 16)
    return out


def read_afm(z, face):
    text = z.read("org/apache/pdfbox/resources/afm/%s.afm" % face).decode("latin-1")
    info = {"codes": {}, "widths": {}}
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("FontBBox"):
            info["bbox"] = [int(v) for v in line.split()[1:5]]
        elif line.startswith("Ascender"):
            info["ascent"] = int(line.split()[1])
        elif line.startswith("Descender"):
            info["descent"] = int(line.split()[1])
        elif line.startswith("C "):
            fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip() and " " in p.strip())
            code = int(fields["C"])
            name = fields["N"]
            info["widths"][name] = int(float(fields["WX"]))
            if code >= 0:
                info["codes"][code] = name
    return info


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    z = zipfile.ZipFile(JAR)
    glyphs = read_list(z, "org/apache/pdfbox/resources/glyphlist/glyphlist.txt")
    dingbats = {n: c for n, c in read_list(z, "org/apache/pdfbox/resources/glyphlist/zapfdingbats.txt").items()
                if n.startswith("a") and n[1:].isdigit()}
    afm = {f: read_afm(z, f) for f in FACES}
    latin = set(afm["Helvetica"]["widths"]) - {"Euro"}

    by_unicode = {}
    for name, code in glyphs.items():
        if name in latin or name == "Euro":
            by_unicode.setdefault(code, set()).add(name)

    def named(code_page):
        enc = [""] * 256
        for b in range(256):
            try:
                u = ord(bytes([b]).decode(code_page))
            except UnicodeDecodeError:
                continue
            names = by_unicode.get(u)
            if names:
                enc[b] = sorted(names)[0]
        return enc

    standard = [""] * 256
    for code, name in afm["Helvetica"]["codes"].items():
        standard[code] = name

    win = named("cp1252")
    for b in range(0x20):
        win[b] = ""
    win[0x80] = "Euro"
    for b in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D):
        win[b] = "bullet"
    win[0xA0] = "space"
    win[0xAD] = "hyphen"

    mac = named("mac_roman")
    for b in range(0x20):
        mac[b] = ""
    mac[0xCA] = "space"
    mac[0xDB] = "currency"
    mac[0xFF] = "caron"
    for b, n in ((0x7F, "UL"), (0xAD, "notequal"), (0xB0, "infinity"), (0xB2, "lessequal"), (0xB3, "greaterequal"),
                 (0xB6, "partialdiff"), (0xB7, "summation"), (0xB8, "product"), (0xB9, "pi"), (0xBA, "integral"),
                 (0xBD, "Omega"), (0xC3, "radical"), (0xC5, "approxequal"), (0xC6, "Delta"), (0xD7, "lozenge"),
                 (0xF0, "apple")):
        mac[b] = n

    mex_files = sorted(glob.glob("/usr/share/ghostscript/*/Resource/Init/gs_mex_e.ps"))
    if not mex_files:
        sys.exit("gs_mex_e.ps not found (install ghostscript)")
    tokens = []
    started = False
    for line in open(mex_files[-1], encoding="latin-1"):
        line = line.split("%")[0]
        for tok in line.split():
            if tok == "/MacExpertEncoding":
                started = True
                continue
            if started and tok.startswith("/"):
                tokens.append(tok[1:])
    mex = [("" if t == ".notdef" else t) for t in tokens[:256]]
    assert len(mex) == 256, len(mex)

    symbol = [""] * 256
    for code, name in afm["Symbol"]["codes"].items():
        symbol[code] = name
    symbol[0xA0] = ""
    dingbat_enc = [""] * 256
    for code, name in afm["ZapfDingbats"]["codes"].items():
        dingbat_enc[code] = name
    for b in range(0x80, 0x8E):
        dingbat_enc[b] = ""

    out = []
    w = out.append
    w("// Generated by scripts/gen_font_tables.py from the Adobe Glyph List, the Zapf")
    w("// Dingbats glyph list, Adobe's Core 14 AFM files and Ghostscript's")
    w("// MacExpertEncoding. Do not edit.")
    w('#include "pdf/fonts/font_tables.h"')
    w("")
    w("namespace font_tables {")
    g = sorted(glyphs.items(), key=lambda kv: sort_key(kv[0]))
    w("const TvnGlyphCode kGlyphList[] = {")
    for n, c in g:
        w("    {%s, 0x%04X}," % (cstr(n), c))
    w("};")
    w("const size_t kGlyphListCount = %d;" % len(g))
    d = sorted(dingbats.items(), key=lambda kv: sort_key(kv[0]))
    w("const TvnGlyphCode kDingbatsList[] = {")
    for n, c in d:
        w("    {%s, 0x%04X}," % (cstr(n), c))
    w("};")
    w("const size_t kDingbatsListCount = %d;" % len(d))
    for cname, enc in (("kStandardEncoding", standard), ("kWinAnsiEncoding", win), ("kMacRomanEncoding", mac),
                       ("kMacExpertEncoding", mex), ("kSymbolEncoding", symbol),
                       ("kZapfDingbatsEncoding", dingbat_enc)):
        w("const char* const %s[256] = {" % cname)
        for i in range(0, 256, 8):
            w("    " + " ".join(cstr(x) + "," for x in enc[i:i + 8]))
        w("};")
    for i, f in enumerate(FACES):
        widths = sorted(((n, v) for n, v in afm[f]["widths"].items() if n != "Euro"), key=lambda kv: sort_key(kv[0]))
        w("static const TvnGlyphWidth kWidths%d[] = {  // %s" % (i, f))
        for n, v in widths:
            w("    {%s, %d}," % (cstr(n), v))
        w("};")
    w("const TvnBuiltInMetrics kBuiltInMetrics[14] = {")
    for i, f in enumerate(FACES):
        a = afm[f]
        bbox = a["bbox"]
        ascent = a.get("ascent", bbox[3])
        descent = a.get("descent", bbox[1])
        enc = 1 if f == "Symbol" else 2 if f == "ZapfDingbats" else 0
        count = len([n for n in a["widths"] if n != "Euro"])
        w("    {%s, %d, %d, {%d, %d, %d, %d}, kWidths%d, %d, %d}," % (cstr(f), ascent, descent, *bbox, i, count, enc))
    w("};")
    w("}  // namespace font_tables")
    with open(OUT, "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
