#!/usr/bin/env python3
"""Text export of every page of a PDF corpus against the reference extractors.

Per page (words: NFKC, whitespace-split, casefolded, punctuation stripped
from both ends):
  word F1   bag-of-words F1 against the better of `pdftotext -enc UTF-8`
            and `mutool draw -F txt`
  char F1   bag-of-characters F1 (whitespace ignored), same references
  order     difflib ratio (autojunk off) of the word sequence against
            `pdftotext -layout`
Pages empty in both references must stay empty. Gates: word F1 >= 0.9 on
>= 85% of the pages with text, char F1 >= 0.95 on >= 90%, order >= 0.9 on
>= 75%.
Pages listed in the known-gaps file (name, page, cause) are reported with
their cause and still counted.

References are cached under --cache (keyed by file size and mtime).
--shard I/N checks every N-th file only, so that a test can run the corpus in
parts; the gate figures are then those of the part.
Exit 0 when every gate holds, 1 otherwise.
"""
import argparse
import concurrent.futures as cf
import difflib
import hashlib
import os
import subprocess
import sys
import unicodedata
from collections import Counter


def words_of(text):
    out = []
    for w in unicodedata.normalize("NFKC", text).split():
        w = w.casefold()
        a, b = 0, len(w)
        while a < b and unicodedata.category(w[a]).startswith("P"):
            a += 1
        while b > a and unicodedata.category(w[b - 1]).startswith("P"):
            b -= 1
        if a < b:
            out.append(w[a:b])
    return out


def f1(a, b):
    ca, cb = Counter(a), Counter(b)
    if not ca and not cb:
        return 1.0
    common = sum((ca & cb).values())
    if common == 0:
        return 0.0
    p, r = common / sum(ca.values()), common / sum(cb.values())
    return 2 * p * r / (p + r)


def run(cmd, timeout=60):
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, ""


def split_pages(text):
    pages = text.split("\f")
    if pages and pages[-1].strip() == "":
        pages = pages[:-1]
    return pages


def references(pdf, cache):
    st = os.stat(pdf)
    key = hashlib.sha1(f"{pdf}|{st.st_size}|{st.st_mtime_ns}|3".encode()).hexdigest()
    path = os.path.join(cache, key)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            parts = f.read().split("\x00")
        if len(parts) == 3:
            return [split_pages(p) for p in parts]
    _, plain = run(["pdftotext", "-enc", "UTF-8", pdf, "-"])
    _, layout = run(["pdftotext", "-enc", "UTF-8", "-layout", pdf, "-"])
    # mutool is asked page by page, as many pages as pdftotext gives.
    n = len(split_pages(plain))
    mu = []
    for i in range(1, n + 1):
        _, t = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf, str(i)])
        # Each page's text ends with its own form feed (and a newline): drop
        # it, or the join below would make two pages of every page.
        t = t.rstrip("\n")
        mu.append(t[:-1] if t.endswith("\f") else t)
    mutext = "\f".join(mu) + "\f"
    os.makedirs(cache, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(plain + "\x00" + layout + "\x00" + mutext)
    return [split_pages(plain), split_pages(layout), split_pages(mutext)]


def check_file(pdf, probe, cache, fmt):
    plain, layout, mu = references(pdf, cache)
    cmd = [probe, "text", pdf, "--pagebreak"] + (["--format"] if fmt else [])
    rc, ours = run(cmd, timeout=120)
    mine = split_pages(ours) if rc == 0 else []
    rows = []
    n = max(len(plain), len(mu))
    for i in range(n):
        p = words_of(plain[i]) if i < len(plain) else []
        m = words_of(mu[i]) if i < len(mu) else []
        lw = words_of(layout[i]) if i < len(layout) else []
        o = words_of(mine[i]) if i < len(mine) else []
        if not p and not m:
            rows.append((os.path.basename(pdf), i + 1, None, None, None, len(o) == 0, rc))
            continue
        wf = max(f1(o, p), f1(o, m))
        cf_ = max(f1(list("".join(o)), list("".join(p))), f1(list("".join(o)), list("".join(m))))
        order = difflib.SequenceMatcher(None, o, lw, autojunk=False).ratio() if lw or o else 1.0
        rows.append((os.path.basename(pdf), i + 1, wf, cf_, order, True, rc))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--cache", default="/tmp/sv_text_reference_cache")
    ap.add_argument("--known", default="")
    ap.add_argument("--format", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--list-only", action="store_true",
                    help="pass when every page short of a measure is in --known")
    ap.add_argument("--shard", default="0/1",
                    help="I/N: check only every N-th file of the sorted corpus, from the I-th")
    a = ap.parse_args()
    known = {}
    if a.known and os.path.exists(a.known):
        for line in open(a.known, encoding="utf-8"):
            line = line.strip()
            if line and not line.startswith("#"):
                parts = line.split(None, 2)
                known[(parts[0], int(parts[1]))] = parts[2] if len(parts) > 2 else ""
    pdfs = sorted(os.path.join(a.corpus, f) for f in os.listdir(a.corpus) if f.endswith(".pdf"))
    shard, shards = (int(v) for v in a.shard.split("/"))
    if shards < 1 or not 0 <= shard < shards:
        ap.error("--shard wants I/N with 0 <= I < N")
    pdfs = pdfs[shard::shards]
    names = {os.path.basename(p) for p in pdfs}
    rows = []
    with cf.ThreadPoolExecutor(a.jobs) as ex:
        for r in ex.map(lambda p: check_file(p, a.probe, a.cache, a.format), pdfs):
            rows.extend(r)
    text_rows = [r for r in rows if r[2] is not None]
    empty_rows = [r for r in rows if r[2] is None]
    n = len(text_rows)
    wok = sum(1 for r in text_rows if r[2] >= 0.9)
    cok = sum(1 for r in text_rows if r[3] >= 0.95)
    ook = sum(1 for r in text_rows if r[4] >= 0.9)
    empty_bad = [r for r in empty_rows if not r[5]]
    print(f"pages with text: {n}; empty in both references: {len(empty_rows)}")
    print(f"word F1 >= 0.9: {wok}/{n} ({100.0 * wok / max(n, 1):.1f}%)")
    print(f"char F1 >= 0.95: {cok}/{n} ({100.0 * cok / max(n, 1):.1f}%)")
    print(f"order >= 0.9: {ook}/{n} ({100.0 * ook / max(n, 1):.1f}%)")
    print(f"empty pages given text: {len(empty_bad)}")
    for r in text_rows:
        if r[2] < 0.9 or r[3] < 0.95 or r[4] < 0.9 or a.verbose:
            cause = known.get((r[0], r[1]), "")
            print(f"  {r[0]} p{r[1]}: word {r[2]:.3f} char {r[3]:.3f} order {r[4]:.3f}" +
                  (f"  [{cause}]" if cause else ""))
    for r in empty_bad:
        print(f"  {r[0]} p{r[1]}: text where both references have none")
    ok = n > 0 and wok >= 0.85 * n and cok >= 0.9 * n and ook >= 0.75 * n and not empty_bad
    print("gate: " + ("pass" if ok else "FAIL"))
    if not a.list_only:
        return 0 if ok else 1
    # Every page short of a measure must be listed with its cause; listed
    # pages that now pass are reported so the list stays true.
    failing = {(r[0], r[1]) for r in text_rows if r[2] < 0.9 or r[3] < 0.95 or r[4] < 0.9}
    failing |= {(r[0], r[1]) for r in empty_bad}
    unlisted = sorted(failing - set(known))
    stale = sorted(k for k in known if k[0] in names and k not in failing)
    for k in unlisted:
        print(f"not listed: {k[0]} {k[1]}")
    for k in stale:
        print(f"listed but passing now: {k[0]} {k[1]}")
    return 0 if (n > 0 or shards > 1) and not unlisted else 1


if __name__ == "__main__":
    sys.exit(main())
