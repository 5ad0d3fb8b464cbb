#!/usr/bin/env python3
"""Checks a flattened file against its source: every value of a visible
text or choice field must be drawn as words (pdftotext -bbox) inside the
field's rectangle grown by the field's font size (12 for size 0).

Usage: check_flatten_words.py SOURCE FLATTENED
Prints "checked N bad B"; exit 1 when a value is missing.
"""
import json, re, subprocess, sys, html
src, out = sys.argv[1], sys.argv[2]
j = json.loads(subprocess.run(['qpdf', '--json', src], capture_output=True).stdout)
objs = j['qpdf'][1]
def obj(ref):
    o = objs.get('obj:' + ref, {})
    return o.get('value', o.get('stream', {}).get('dict', {}))
pages = j['pages']
acro = j['acroform']['fields']
root = obj(j['qpdf'][0]['/Root'] if '/Root' in j['qpdf'][0] else objs['trailer']['value']['/Root'])
formda = ''
af = root.get('/AcroForm')
if isinstance(af, str): af = obj(af)
if af and '/DA' in af: formda = af['/DA']
def words(p):
    t = subprocess.run(['pdftotext', '-bbox', '-f', str(p), '-l', str(p), out, '-'], capture_output=True, text=True).stdout
    return [(float(a), float(b), float(c), float(d), html.unescape(w)) for a, b, c, d, w in
            re.findall(r'xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)<', t)]
bad = checked = 0
for w in acro:
    if w['fieldtype'] not in ('/Tx', '/Ch'): continue
    v = w['value']
    if not isinstance(v, str) or not v.startswith('u:') or not v[2:].strip(): continue
    v = v[2:]
    a = obj(w['annotation']['object']); f = obj(w['object'])
    if a.get('/F', 0) & 2: continue
    da = a.get('/DA') or f.get('/DA') or formda
    if isinstance(da, str) and da.startswith('u:'): da = da[2:]
    m = re.search(r'([\d.]+)\s+Tf', da or '')
    size = float(m.group(1)) if m else 12
    if size == 0: size = 12
    p = w['pageposfrom1']
    mb = obj(pages[p-1]['object']).get('/MediaBox') or [0, 0, 612, 792]
    h = float(mb[3])
    x0, y0, x1, y1 = [float(x) for x in a['/Rect']]
    L, R = min(x0, x1) - size, max(x0, x1) + size
    T, B = h - max(y0, y1) - size, h - min(y0, y1) + size
    ws = words(p)
    inside = {t for (a0, b0, a1, b1, t) in ws if a0 >= L and a1 <= R and b0 >= T and b1 <= B}
    want = v.split()
    miss = [x for x in want if x not in inside]
    checked += 1
    if miss:
        bad += 1
        print('MISS', w['fullname'], repr(v), miss, 'box', (L, T, R, B))
print(src, 'checked', checked, 'bad', bad)
sys.exit(1 if bad else 0)
