#!/usr/bin/env python3
"""Compares `pdf_probe fields FILE` with the fields `qpdf --json` finds.

Usage: check_fields.py PDF_PROBE FILE...

qpdf lists one record per widget; its fields are grouped by full name (the
first widget gives the page). A file the probe cannot read (exit 1, e.g. an
encryption it does not support) is counted as unreadable, not as a
difference. Ends with "total fields N widgets M files F differing D
unreadable U"; exit 1 when a file differs.
"""
import json
import subprocess
import sys


def esc(s):
    return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')


def value(v):
    if v is None:
        return ''
    if isinstance(v, list):
        return '\n'.join(value(x) for x in v)
    if isinstance(v, str):
        if v.startswith('u:'):
            return v[2:]
        if v.startswith('/'):
            return v[1:]
        if v.startswith('b:'):
            return bytes.fromhex(v[2:]).decode('latin-1')
    return str(v)


def kind(w):
    t, ff = w['fieldtype'], w['fieldflags']
    if t == '/Btn':
        return 'button' if ff & 65536 else ('radio' if ff & 32768 else 'checkbox')
    if t == '/Ch':
        return 'combo' if ff & 131072 else 'list'
    return {'/Tx': 'text', '/Sig': 'signature'}.get(t, t)


def expected(path):
    out = subprocess.run(['qpdf', '--json', '--json-key=acroform', path], capture_output=True)
    try:
        widgets = json.loads(out.stdout).get('acroform', {}).get('fields', [])
    except ValueError:
        return None, 0
    rows = {}
    for w in widgets:
        n = w['fullname']
        if n in rows:
            continue
        k = kind(w)
        v = ('signed' if w['value'] else '') if k == 'signature' else value(w['value'])
        rows[n] = (esc(n), k, esc(v), str(w['pageposfrom1']))
    return sorted(rows.values()), len(widgets)


def main():
    probe, files = sys.argv[1], sys.argv[2:]
    fields = widgets = nfiles = differing = unreadable = 0
    for f in files:
        want, nw = expected(f)
        if not want:
            continue
        r = subprocess.run([probe, 'fields', f], capture_output=True, text=True)
        if r.returncode == 1:
            unreadable += 1
            print('unreadable', f, r.stderr.strip())
            continue
        got = sorted(tuple(line.split('\t')[:4]) for line in r.stdout.splitlines())
        nfiles += 1
        fields += len(want)
        widgets += nw
        if r.returncode != 0 or got != want:
            differing += 1
            print('DIFFERS', f, r.returncode, r.stderr.strip())
            for x in sorted(set(want) - set(got)):
                print('  qpdf ', x)
            for x in sorted(set(got) - set(want)):
                print('  probe', x)
    print('total fields %d widgets %d files %d differing %d unreadable %d' %
          (fields, widgets, nfiles, differing, unreadable))
    return 1 if differing else 0


if __name__ == '__main__':
    sys.exit(main())
